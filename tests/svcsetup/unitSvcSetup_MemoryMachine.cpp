/*
 * Answers service, registry and file calls from maps in memory, so a test can set up a state, run
 * the tool's logic and inspect what changed. Each failable call first passes through injected(),
 * which logs it and may fail it before any state is touched. Service calls then resolve their
 * handle to a service name and look that name up, reporting errors through lastError_, while the
 * registry, write and copy calls return their code directly. Starting and stopping only load a
 * countdown; queryStatus runs it down, so a pending service settles by being queried, not by time
 * passing.
 */
#include "unitSvcSetup_MemoryMachine.h"

namespace svcsetup::testing {

// Goes around injected(), so preparing files does not shift the call numbers that failAt refers
// to. For "C:\a\b.txt" it adds "C:\" and "C:\a\", in the trailing-backslash form that folderExists
// looks up.
void MemoryMachine::addFile(const std::string& path, const std::string& bytes) {
  files[path] = bytes;
  // Every folder on the way exists too.
  for (std::size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1)) {
    folders.insert(path.substr(0, i + 1));
  }
}

bool MemoryMachine::injected(const char* name) {
  // The size is taken before the call is logged, which makes it this call's 0-based number: failAt
  // 0 hits the first call, and -1 never matches. A call that fails is still logged.
  const bool failNow = failAt == static_cast<int>(calls.size());
  calls.emplace_back(name);
  if (failNow) lastError_ = failCode;
  return failNow;
}

const MemoryMachine::Handle* MemoryMachine::handle(ScHandle h) const {
  const auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : &it->second;
}

// Gives null for an unknown or closed handle, for a manager handle, and for a service removed
// while its handle was still open. The last case works because a handle stores the service's name,
// not a pointer to it.
MemoryService* MemoryMachine::serviceOf(ScHandle h) {
  const Handle* opened = handle(h);
  if (!opened || opened->manager) return nullptr;
  const auto it = services.find(opened->service);
  return it == services.end() ? nullptr : &it->second;
}

bool MemoryMachine::folderExists(const std::string& path) const {
  const std::size_t slash = path.rfind('\\');
  return slash != std::string::npos && folders.count(path.substr(0, slash + 1)) > 0;
}

ScHandle MemoryMachine::openManager(bool forCreate) {
  if (injected("openManager")) return 0;
  // Handle numbers only go up and are not reused, so a closed handle cannot come to mean a newer
  // object.
  const ScHandle h = nextHandle_++;
  handles_[h] = Handle{true, forCreate, {}};
  lastError_ = 0;
  return h;
}

ScHandle MemoryMachine::create(ScHandle manager, const ServiceDefinition& definition) {
  if (injected("create")) return 0;
  const Handle* m = handle(manager);
  if (!m || !m->manager) { fail(6 /* invalid handle */); return 0; }
  if (services.count(definition.name)) { fail(winerr::kServiceExists); return 0; }
  services[definition.name] = {definition.displayName, definition.commandLine,
                               ServiceState::Stopped};
  const ScHandle h = nextHandle_++;
  handles_[h] = Handle{false, false, definition.name};
  lastError_ = 0;
  return h;
}

ScHandle MemoryMachine::open(ScHandle manager, const std::string& name) {
  if (injected("open")) return 0;
  const Handle* m = handle(manager);
  if (!m || !m->manager) { fail(6); return 0; }
  // A manager opened with forCreate is refused here even if the service exists; opening needs a
  // manager from openManager(false).
  if (m->createOnly) { fail(winerr::kAccessDenied); return 0; }
  if (!services.count(name)) { fail(winerr::kServiceDoesNotExist); return 0; }
  const ScHandle h = nextHandle_++;
  handles_[h] = Handle{false, false, name};
  lastError_ = 0;
  return h;
}

bool MemoryMachine::start(ScHandle service) {
  if (injected("start")) return false;
  MemoryService* s = serviceOf(service);
  if (!s) return fail(6);
  // Anything other than Stopped, a pending state included, counts as already running.
  if (s->state != ServiceState::Stopped) return fail(winerr::kServiceAlreadyRunning);
  // The start itself still succeeds; the caller learns that the service ended only from the next
  // status query.
  if (servicesDieOnStart) {
    s->state = ServiceState::Stopped;
  } else {
    // With pendingQueries at 2, the first query answers StartPending and the second Running. At 0
    // the service is running at once.
    s->state = pendingQueries > 0 ? ServiceState::StartPending : ServiceState::Running;
    pendingLeft_[handle(service)->service] = pendingQueries;
  }
  lastError_ = 0;
  return true;
}

bool MemoryMachine::controlStop(ScHandle service) {
  if (injected("controlStop")) return false;
  MemoryService* s = serviceOf(service);
  if (!s) return fail(6);
  if (s->state == ServiceState::Stopped) return fail(winerr::kServiceNotActive);
  // Stopped was ruled out above, so this catches the pending states: a service that is still
  // starting cannot be stopped yet.
  if (s->state != ServiceState::Running) return fail(winerr::kServiceCannotAcceptCtrl);
  s->state = pendingQueries > 0 ? ServiceState::StopPending : ServiceState::Stopped;
  pendingLeft_[handle(service)->service] = pendingQueries;
  lastError_ = 0;
  return true;
}

bool MemoryMachine::queryStatus(ScHandle service, ServiceState& state) {
  if (injected("queryStatus")) return false;
  MemoryService* s = serviceOf(service);
  if (!s) return fail(6);
  int& left = pendingLeft_[handle(service)->service];
  // The test for a positive count comes first so that a settled service is not counted below zero.
  // The state changes in the same query that brings the count to 0, before it is reported.
  if (left > 0 && --left == 0) {
    if (s->state == ServiceState::StartPending) s->state = ServiceState::Running;
    if (s->state == ServiceState::StopPending) s->state = ServiceState::Stopped;
  }
  state = s->state;
  lastError_ = 0;
  return true;
}

// The service disappears at once, but its handle stays open and still has to be closed.
bool MemoryMachine::remove(ScHandle service) {
  if (injected("remove")) return false;
  const Handle* h = handle(service);
  if (!h || h->manager || !services.count(h->service)) return fail(6);
  services.erase(h->service);
  lastError_ = 0;
  return true;
}

// Neither logged nor failable, so closes do not affect failAt. Erasing returns the number of
// entries removed, and 0 reveals a handle that was not open.
void MemoryMachine::close(ScHandle h) {
  if (!handles_.erase(h)) ++badCloses;
}

unsigned long MemoryMachine::openKey() {
  if (injected("openKey")) return failCode;
  if (!winlogonKeyExists) return winerr::kFileNotFound;
  keyOpen_ = true;
  return 0;
}

// Needs a successful openKey first. On failure the caller's value is left as it was.
unsigned long MemoryMachine::readShell(std::string& value) {
  if (injected("readShell")) return failCode;
  if (!keyOpen_) return 6;
  value = shell;
  return 0;
}

unsigned long MemoryMachine::writeShell(const std::string& value) {
  if (injected("writeShell")) return failCode;
  if (!keyOpen_) return 6;
  shell = value;
  return 0;
}

// An injected failure looks the same as a missing file to the caller; only lastError_ differs.
bool MemoryMachine::fileExists(const std::string& path) {
  if (injected("fileExists")) return false;
  return files.count(path) > 0;
}

unsigned long MemoryMachine::writeFile(const std::string& path, const std::string& bytes) {
  if (injected("writeFile")) return failCode;
  if (!folderExists(path)) return winerr::kPathNotFound;
  files[path] = bytes;
  return 0;
}

// The source is checked before the target folder, so when both are missing the caller gets
// kFileNotFound. An existing target is overwritten.
unsigned long MemoryMachine::copyFile(const std::string& from, const std::string& to) {
  if (injected("copyFile")) return failCode;
  const auto it = files.find(from);
  if (it == files.end()) return winerr::kFileNotFound;
  if (!folderExists(to)) return winerr::kPathNotFound;
  files[to] = it->second;
  return 0;
}

std::string MemoryMachine::errorMessage(unsigned long code) {
  // Shaped like FormatMessage's text: a full stop and a line break at the end.
  return "System error " + std::to_string(code) + ".\r\n";
}

std::string MemoryMachine::toConsole(const std::string& ansiText) {
  // Cyrillic letters from Windows-1251 to the OEM code page 866; ASCII stays.
  std::string out = ansiText;
  for (char& c : out) {
    // Plain char may be signed, and then letters from 0xC0 up would be negative and miss both
    // ranges.
    const auto b = static_cast<unsigned char>(c);
    // Code page 866 keeps these letters in two separate blocks, hence two shifts: 0xEF becomes
    // 0xAF, but the next letter, 0xF0, becomes 0xE0. Bytes below 0xC0 pass unchanged.
    if (b >= 0xC0 && b <= 0xEF) c = static_cast<char>(b - 0xC0 + 0x80);
    else if (b >= 0xF0) c = static_cast<char>(b - 0xF0 + 0xE0);
  }
  return out;
}

}  // namespace svcsetup::testing
