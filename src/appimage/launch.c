#define _GNU_SOURCE
#include "launch.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

static const int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

static volatile sig_atomic_t g_child = 0;

static void PassOn(int signal) {
  if (g_child > 0) kill(g_child, signal);
}

static void PassedOnSignals(sigset_t* set) {
  sigemptyset(set);
  for (size_t i = 0; i < sizeof kPassedOn / sizeof kPassedOn[0]; ++i) sigaddset(set, kPassedOn[i]);
}

void HoldEndingSignals(void) {
  sigset_t passed_on;
  PassedOnSignals(&passed_on);
  sigprocmask(SIG_BLOCK, &passed_on, NULL);
}

// The signals wait until the child exists: one that came in between would otherwise reach no
// program, or the child's copy of this handler just before the child becomes AppRun.
static void CatchEndingSignals(const sigset_t* passed_on) {
  sigprocmask(SIG_BLOCK, passed_on, NULL);
  struct sigaction action = {.sa_handler = PassOn, .sa_flags = SA_RESTART};
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kPassedOn / sizeof kPassedOn[0]; ++i) {
    sigaction(kPassedOn[i], &action, NULL);
  }
}

static void SetEnvironment(const char* app_dir, const char* app_image, const char* argv0) {
  char folder[PATH_MAX];
  setenv("APPIMAGE", app_image, 1);
  setenv("APPDIR", app_dir, 1);
  setenv("ARGV0", argv0, 1);
  if (getcwd(folder, sizeof folder) != NULL) setenv("OWD", folder, 1);
}

// Says why the AppRun of `app_dir` did not start: its exit code.
static int CouldNotStart(const char* app_dir, int error) {
  fprintf(stderr, "The AppImage could not start %s/AppRun: %s\n", app_dir, strerror(error));
  return 127;
}

// In the child: a program whose files vanish with the runtime ends with it. A signal that the
// runtime passes on before AppRun runs ends the child as it would end AppRun.
static void Exec(const char* app_dir, int server_device, pid_t runtime, char* const arguments[],
                 const sigset_t* passed_on) {
  if (server_device >= 0) close(server_device);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The runtime ended before the child asked to end with it.
  if (getppid() != runtime) _exit(127);
  for (size_t i = 0; i < sizeof kPassedOn / sizeof kPassedOn[0]; ++i) signal(kPassedOn[i], SIG_DFL);
  sigprocmask(SIG_UNBLOCK, passed_on, NULL);
  execv(arguments[0], arguments);
  _exit(CouldNotStart(app_dir, errno));
}

static int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int RunAppRun(const char* app_dir, int server_device, const char* app_image, const char* argv0,
              char* const arguments[]) {
  char app_run[PATH_MAX];
  // The folder's path can fit where the path of AppRun in it does not.
  if (snprintf(app_run, sizeof app_run, "%s/AppRun", app_dir) >= (int)sizeof app_run) {
    return CouldNotStart(app_dir, ENAMETOOLONG);
  }
  size_t count = 0;
  while (arguments[count] != NULL) ++count;
  char** all = calloc(count + 2, sizeof *all);
  if (all == NULL) return CouldNotStart(app_dir, ENOMEM);
  all[0] = app_run;
  memcpy(all + 1, arguments, count * sizeof *arguments);

  SetEnvironment(app_dir, app_image, argv0);
  sigset_t passed_on;
  PassedOnSignals(&passed_on);
  CatchEndingSignals(&passed_on);
  const pid_t runtime = getpid();
  const pid_t child = fork();
  const int forked = errno;
  if (child == 0) Exec(app_dir, server_device, runtime, all, &passed_on);
  free(all);
  if (child > 0) g_child = child;
  sigprocmask(SIG_UNBLOCK, &passed_on, NULL);
  if (child < 0) return CouldNotStart(app_dir, forked);
  return WaitFor(child);
}
