/*
 * Checks SharedLibrary: it loads a test module from a build-defined path, looks up an exported
 * function and calls it. Every failed load must give a reason when asked, and must still fail when
 * no error string is passed.
 */
#include "platform/module.h"

#include <gtest/gtest.h>
#include <limits.h>

namespace platform {
namespace {

TEST(SharedLibrary, LoadsAndFindsAnEntryPoint) {
  std::string error;
  auto library = SharedLibrary::Load(TEST_MODULE_PATH, &error);
  ASSERT_TRUE(library) << error;
  EXPECT_EQ(library->path(), TEST_MODULE_PATH);
  using Answer = int (*)();
  // Symbol returns an untyped address, so it is cast to the known signature before the call.
  // Missing, null and empty names all yield nullptr.
  auto answer = reinterpret_cast<Answer>(library->Symbol("BidiTestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library->Symbol("NoSuchEntryPoint"), nullptr);
  EXPECT_EQ(library->Symbol(nullptr), nullptr);
  EXPECT_EQ(library->Symbol(""), nullptr);
}

TEST(SharedLibrary, FailuresReportWhy) {
  for (const std::string& path :
       {std::string("/nonexistent/libnothing.so"), std::string("/etc/passwd"), std::string(),
        std::string(PATH_MAX + 10, 'x')}) {
    std::string error;
    EXPECT_FALSE(SharedLibrary::Load(path, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
    EXPECT_FALSE(SharedLibrary::Load(path));  // no error wanted
  }
}

}  // namespace
}  // namespace platform
