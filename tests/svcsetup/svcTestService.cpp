// A minimal Windows service for the svcsetup test under wine: it runs the service dispatcher,
// reports running, writes "<service name>.ran" beside its executable (proof, seen from outside,
// that the manager really started it under that name), and stops on the stop control.
// "svcTestService.exe --hold SECONDS" only sleeps: the test keeps one such process running so that
// wine's session (and its service manager) stays up between the commands it runs.

#include <windows.h>

#include <string>

namespace {

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;

void report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWaitHint = 2000;
  SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI control(DWORD code, DWORD, void*, void*) {
  if (code == SERVICE_CONTROL_STOP) {
    report(SERVICE_STOP_PENDING);
    SetEvent(stopEvent);
  }
  return NO_ERROR;
}

void markRan(const char* serviceName) {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string marker(path, n);
  marker = marker.substr(0, marker.find_last_of('\\') + 1) + serviceName + ".ran";
  HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, "ran\r\n", 5, &written, nullptr);
    CloseHandle(file);
  }
}

void WINAPI serviceMain(DWORD argc, char** argv) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "unnamed";
  statusHandle = RegisterServiceCtrlHandlerExA(name, control, nullptr);
  if (!statusHandle) return;
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  report(SERVICE_RUNNING);
  markRan(name);
  WaitForSingleObject(stopEvent, INFINITE);
  report(SERVICE_STOPPED);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--hold") {
    Sleep(static_cast<DWORD>(std::stoul(argv[2])) * 1000);
    return 0;
  }
  char anyName[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{anyName, serviceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
