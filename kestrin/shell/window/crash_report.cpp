#include "kestrin/shell/window/crash_report.h"

#include <QMessageBox>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "tarvelon-ui/common/message_box.h"

extern char** environ;

const char* const kCrashReportArgument = "--crash-report";

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathMax = 4096;

// Everything the handler needs, prepared while allocating is still allowed.
char g_reportFolder[kPathMax];
char g_executable[kPathMax];
long g_utcOffsetSeconds = 0;
alignas(16) char g_alternateStack[1 << 16];

// Appends text to a fixed buffer; the handler's only string operation.
struct Text {
  char* at;
  char* end;
  void add(const char* s) {
    while (*s && at < end - 1) *at++ = *s++;
    *at = 0;
  }
  void number(long value, int width) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value && n < 23);
    while (n < width) digits[n++] = '0';
    while (n && at < end - 1) *at++ = digits[--n];
    *at = 0;
  }
};

// Civil date of a day count since 1970 (Howard Hinnant's algorithm): no
// library call, so safe inside a signal handler.
void civilDate(long days, long* y, unsigned* m, unsigned* d) {
  days += 719468;
  long era = (days >= 0 ? days : days - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long>(yoe) + era * 400 + (*m <= 2);
}

void formName(Text& t, long y, long mo, long d, long h, long mi, long s) {
  t.add("CrashDump_");
  t.number(y, 4);
  t.number(mo, 2);
  t.number(d, 2);
  t.add("_");
  t.number(h, 2);
  t.number(mi, 2);
  t.number(s, 2);
  t.add(".dmp");
}

void writeAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left) {
    ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Writes the report of a fatal signal; path receives its file name (empty
// when no file could be made).
void WriteCrashDump(int signal, char* path) {
  long local = static_cast<long>(time(nullptr)) + g_utcOffsetSeconds;
  long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long secs = local - days * 86400;
  long year;
  unsigned month, day;
  civilDate(days, &year, &month, &day);
  Text t{path, path + kPathMax};
  t.add(g_reportFolder);
  t.add("/");
  formName(t, year, month, day, secs / 3600, secs / 60 % 60, secs % 60);

  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    path[0] = 0;
    return;
  }
  fchmod(fd, 0600);
  char line[128];
  Text l{line, line + sizeof line};
  l.add("Vantrel crash: signal ");
  l.number(signal, 1);
  l.add(", process ");
  l.number(getpid(), 1);
  l.add("\nBacktrace:\n");
  writeAll(fd, line);
  void* frames[64];
  int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);
  close(fd);
}

void startCrashBox(const char* reportPath) {
  pid_t child = fork();
  if (child != 0) return;
  // The box process is a new program; it keeps nothing of this one.
  char* argv[] = {g_executable, const_cast<char*>(kCrashReportArgument), const_cast<char*>(reportPath),
                  nullptr};
  execve(g_executable, argv, environ);
  _exit(127);
}

// The handler of every fatal signal: the report, then the crash box.
void CrashExceptionFilter(int signal) {
  static volatile sig_atomic_t entered = 0;
  if (entered) _exit(128 + signal);
  entered = 1;
  static char path[kPathMax];
  WriteCrashDump(signal, path);
  startCrashBox(path);
  _exit(128 + signal);
}

void copyText(char* target, const QByteArray& text) {
  size_t n = std::min(static_cast<size_t>(text.size()), kPathMax - 1);
  std::memcpy(target, text.constData(), n);
  target[n] = 0;
}

}  // namespace

QString shellCrashReportName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  Text t{name, name + sizeof name};
  formName(t, year, month, day, hour, minute, second);
  return QString::fromLatin1(name);
}

void shellInstallCrashHandler(const QString& reportFolder) {
  copyText(g_reportFolder, reportFolder.toUtf8());
  ssize_t n = readlink("/proc/self/exe", g_executable, kPathMax - 1);
  g_executable[n > 0 ? n : 0] = 0;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  g_utcOffsetSeconds = local.tm_gmtoff;
  // The first backtrace loads the unwinder, which must not happen in the handler.
  void* warm[1];
  backtrace(warm, 1);

  stack_t stack{};
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_handler = CrashExceptionFilter;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

int shellShowCrashBox() {
  uiMessageBox(QMessageBox::Critical, nullptr, "Application Crash",
               "The application has crashed. A dump file has been created in the application folder.\n"
               "Please restart this application.");
  return 0;
}
