; The Windows installer of Vorlane: a 64-bit NSIS installer made by scripts/windows/package.sh,
; which stages the files and passes what this script needs on the makensis command line:
;   VERSION      the project version, e.g. 1.0.0
;   VERSION4     the same in four numbers, e.g. 1.0.0.0 (the installer's own version block)
;   PUBLISHER    the company name of the program's version block (left out when it has none)
;   FILES        an include file with the SetOutPath / File lines of every staged file
;   UNFILES      an include file with the Delete / RMDir lines that remove exactly those files
;   SIZE_KB      the installed size, for Add/Remove Programs
;   OUTFILE      the installer to write
;   COMPRESSOR   lzma (the default: smallest) or zlib (several times faster to make, 40 % bigger)
; It installs for all users under Program Files, adds a Start-menu entry and an uninstaller
; registered in Add/Remove Programs. It places no user data: the program keeps that in the user's
; application-data folder itself. /S installs or uninstalls silently, /D=FOLDER picks the folder.

!ifndef VERSION | VERSION4 | FILES | UNFILES | SIZE_KB | OUTFILE
  !error "run scripts/windows/package.sh, which defines VERSION, VERSION4, FILES, UNFILES, SIZE_KB and OUTFILE"
!endif

Unicode true
Target amd64-unicode
!ifndef COMPRESSOR
  !define COMPRESSOR lzma
!endif
SetCompressor /SOLID ${COMPRESSOR}
ManifestDPIAware true

!define PRODUCT "Vorlane"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A later version goes where the earlier one is.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one used when the system's is neither: the program speaks Russian.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
!ifdef PUBLISHER
  VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
!endif
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" ""

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; An earlier installation is removed by its own uninstaller first (in place, waiting for it), so
; files this version no longer has do not stay behind. What the program wrote itself stays.
Function RemovePrevious
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  StrCmp $0 "" done
  IfFileExists "$0\uninstall.exe" 0 done
  DetailPrint "$0\uninstall.exe /S"
  ExecWait '"$0\uninstall.exe" /S _?=$0'
  ; Run in place, the uninstaller cannot remove its own file.
  Delete "$0\uninstall.exe"
  RMDir "$0"
done:
FunctionEnd

Section "Vorlane" SecMain
  SectionIn RO
  Call RemovePrevious
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Vorlane.exe" "" "$INSTDIR\Vorlane.exe" 0

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  !ifdef PUBLISHER
    WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  !endif
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Vorlane.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

; Only the files the installer put there are removed, then the folders if they are empty: a folder
; chosen by hand (even Program Files itself) never loses anything else.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
