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
// A signal that came before the child existed, for it once it does.
static volatile sig_atomic_t g_early = 0;

static void PassOn(int signal) {
  if (g_child > 0) {
    kill(g_child, signal);
  } else {
    g_early = signal;
  }
}

static void CatchEndingSignals(void) {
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

// In the child: a program whose files vanish with the runtime ends with it.
static void Exec(const char* app_run, char* const arguments[]) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  execv(app_run, arguments);
  fprintf(stderr, "The AppImage could not start %s: %s\n", app_run, strerror(errno));
  _exit(127);
}

static int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int RunAppRun(const char* app_dir, const char* app_image, const char* argv0,
              char* const arguments[]) {
  char app_run[PATH_MAX];
  if (snprintf(app_run, sizeof app_run, "%s/AppRun", app_dir) >= (int)sizeof app_run) return 127;
  size_t count = 0;
  while (arguments[count] != NULL) ++count;
  char** all = calloc(count + 2, sizeof *all);
  if (all == NULL) return 127;
  all[0] = app_run;
  memcpy(all + 1, arguments, count * sizeof *arguments);

  SetEnvironment(app_dir, app_image, argv0);
  CatchEndingSignals();
  const pid_t child = fork();
  if (child == 0) Exec(app_run, all);
  free(all);
  if (child < 0) {
    fprintf(stderr, "The AppImage could not start %s: %s\n", app_run, strerror(errno));
    return 127;
  }
  g_child = child;
  if (g_early != 0) kill(child, g_early);
  return WaitFor(child);
}
