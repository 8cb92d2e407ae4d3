#include "realtime_rights.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace talvio::callmedia {

namespace {

// The process's own limit: an unprivileged thread may not take a real-time
// policy at all with a soft limit of 0. The hard limit stays, so programs the
// app starts can raise theirs again.
void lowerRealTimeLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0) return;
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_RTPRIO, &limit);
}

// A privileged thread ignores the limit: it gives up the capability to change
// scheduling for itself and the threads it makes (capabilities are per thread
// and new threads copy their maker's).
void dropSchedulingCapability() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  const unsigned word = CAP_SYS_NICE / 32;
  const unsigned bit = 1u << (CAP_SYS_NICE % 32);
  if ((data[word].effective & bit) == 0) return;
  data[word].effective &= ~bit;
  ::syscall(SYS_capset, &header, data);
}

// A thread that already runs at a real-time policy (a program started with
// one) keeps it, but the threads it makes start at the ordinary policy.
void resetPolicyOfNewThreads() {
  const int policy = ::sched_getscheduler(0);
  if (policy != SCHED_FIFO && policy != SCHED_RR) return;
  sched_param parameter{};
  if (::sched_getparam(0, &parameter) != 0) return;
  ::sched_setscheduler(0, policy | SCHED_RESET_ON_FORK, &parameter);
}

}  // namespace

void keepOffRealTimePriority() {
  thread_local bool kept = false;
  if (kept) return;
  kept = true;
  static std::once_flag limitLowered;
  std::call_once(limitLowered, lowerRealTimeLimit);
  dropSchedulingCapability();
  resetPolicyOfNewThreads();
}

}  // namespace talvio::callmedia
