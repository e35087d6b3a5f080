/*
 * Checks that RaiseDescriptorLimit lifts the open-file soft limit up to the hard limit. The check
 * runs in a child process so the lowered limit cannot leak into the test runner.
 */
#include "platform/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "tests/platform/child_process.h"

namespace platform {
namespace {

TEST(DescriptorLimit, SoftLimitIsRaisedToTheHardOne) {
  // In a child: the limit belongs to the whole process.
  platform_test::InChild([] {},
                         [] {
                           struct rlimit limit {};
                           ::getrlimit(RLIMIT_NOFILE, &limit);
                           // The soft limit is first dropped to 32 so that a successful raise is
                           // visible, while rlim_max keeps the value getrlimit read.
                           limit.rlim_cur = 32;
                           if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
                           std::string error;
                           if (!RaiseDescriptorLimit(&error)) return false;
                           ::getrlimit(RLIMIT_NOFILE, &limit);
                           return limit.rlim_cur == limit.rlim_max;
                         });
}

}  // namespace
}  // namespace platform
