// ppdtool emit over a PPD with an option, a range, notes, a password, a mixed-media and a
// watermark feature: each form in the job's PostScript, and Ghostscript running it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fixtures sit next to this source file, so they are found wherever the build directory lies.
const fs::path kFixtures = fs::path(__FILE__).parent_path() / "fixtures";

// Reads a whole file as raw bytes, so the CRLF line endings of the emitted PostScript stay as
// written and can be compared exactly.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// status stays -1 when the shell did not exit normally, for example when it was killed by a
// signal.
struct EmitRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Each test gets its own directory under gtest's temp directory, named after the test. The
// directory is wiped first so that output left by an earlier run cannot be read back, and it holds
// a private copy of the fixture PPD, so ppdtool never writes beside the fixtures.
class PpdtoolEmit : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) / (std::string("emit_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ppd_ = dir_ / "secure_features.ppd";
    fs::copy_file(kFixtures / "secure_features.ppd", ppd_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs ppdtool through the shell and sends stdout and stderr to files, which are then read back.
  // `arguments` is pasted in without quoting, so callers supply their own shell quoting, as kJob
  // does.
  EmitRun Emit(const std::string& arguments) {
    const fs::path out = dir_ / "out.ps";
    const fs::path err = dir_ / "err.txt";
    const std::string command = std::string(PPDTOOL_PATH) + " emit '" + ppd_.string() + "' " +
                                arguments + " > '" + out.string() + "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    EmitRun run;
    // WEXITSTATUS is meaningful only after a normal exit, so any other outcome is reported as -1,
    // a status no test expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  fs::path dir_;
  fs::path ppd_;
};

// One job sets every kind of feature in the fixture PPD. The single quotes keep the non-ASCII
// owner as one shell word. The watermark value has the fourteen comma-separated fields that
// ParseWatermark needs.
constexpr char kJob[] =
    "-o ZQAccount=Sales -o 'ZQFor=J\xC3\xBCrgen' -o ZQUserAuthPwd=hunter2 -o ZQDarkness=7 "
    "-o Duplex=DuplexNoTumble -o ZQMixedMedia:RangeNum1=5-10 "
    "-o ZQMixedMedia:RangeProp1_1=Transparency "
    "-o ZQ_WatermarkStr=0,0,128,128,128,0,0,0,450,0,0,72,Helvetica,COPY";

// The whole output is compared byte for byte, so a change to the feature order, the CRLF endings
// or the watermark_template4.ps fixture fails here. --pages 2 yields two page comments, each
// followed by the watermark call.
TEST_F(PpdtoolEmit, ShowsEachForm) {
  const EmitRun run = Emit(std::string(kJob) + " --pages 2");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected =
      // Job comments: the "Member" note's secure-print line, the owner in UTF-8.
      "%%DeptPassword: Sales\r\n"
      "%%For: J\xC3\xBCrgen\r\n"
      // Feature code in key order: mixed-media cells, range, note (code page 1252), option.
      "%%BeginFeature: RangeNum1 5-10\r\n  %%EmptyOption\r\n%%EndFeature\r\n"
      "%%BeginFeature: RangeProp1_1 Transparency\r\n  %%EmptyOption\r\n%%EndFeature\r\n"
      "%%BeginFeature: *ZQDarkness 7\r\n  /ZQDarkness 7 def\r\n%%EndFeature\r\n"
      "%%BeginFeature: *ZQFor J\xFCrgen\r\n  (J\\374rgen) pop\r\n%%EndFeature\r\n"
      "<</Duplex true>> setpagedevice\r\n" +
      ReadFile(kFixtures / "watermark_template4.ps") +
      "%%Page: 1 1\r\nuserdict /QRVWaterMark get exec\r\n"
      "%%Page: 2 2\r\nuserdict /QRVWaterMark get exec\r\n";
  EXPECT_EQ(run.out, expected);
  // The password is set, and never written.
  EXPECT_EQ(run.out.find("hunter2"), std::string::npos);
  // A successful emit writes nothing at all to stderr.
  EXPECT_EQ(run.err, "");
}

// With --landscape, the offsets 10,20 come out as X -20 and Y 10, the quarter turn the watermark
// tests check. With --first-page-only, the exec line follows page 1 only, and pages 2 and 3 follow
// bare.
TEST_F(PpdtoolEmit, WatermarkOptions) {
  const EmitRun run = Emit(
      "-o ZQ_WatermarkStr=10,20,0,0,0,0,0,0,0,0,0,36,Courier,X --landscape --first-page-only "
      "--pages 3");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("/XOffset -20 def"), std::string::npos);
  EXPECT_NE(run.out.find("/YOffset 10 def"), std::string::npos);
  EXPECT_NE(run.out.find("%%Page: 1 1\r\nuserdict /QRVWaterMark get exec\r\n%%Page: 2 2\r\n"
                         "%%Page: 3 3\r\n"),
            std::string::npos);
}

// Four refused values in one run still give a single exit status of 1. Each error line names the
// keyword and the reason, and the check for SecretOption and hunter2 proves the values themselves
// are never echoed.
TEST_F(PpdtoolEmit, RefusedValuesAreNamedWithoutTheirValue) {
  const EmitRun run = Emit(
      "-o Duplex=SecretOption -o NoSuchKey=1 -o ZQ_WatermarkStr=1,2,3 -o ZQUserAuthPwd=hunter2");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("*Duplex: the value was refused"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("*NoSuchKey: the PPD has no such feature"), std::string::npos);
  EXPECT_NE(run.err.find("*ZQ_WatermarkStr: the watermark description does not parse"),
            std::string::npos);
  EXPECT_EQ(run.err.find("SecretOption"), std::string::npos);
  EXPECT_EQ(run.err.find("hunter2"), std::string::npos);
  // The rest of the job is still written, the refused feature as it was.
  EXPECT_NE(run.out.find("%%DeptPassword: \r\n"), std::string::npos);
  // The word must not appear anywhere, so neither the refused value nor any Duplex code may reach
  // the output.
  EXPECT_EQ(run.out.find("Duplex"), std::string::npos);
}

// Every malformed command line, including a second PPD path and a mixed-media key with an empty
// sub-name, must fail with status 1 before any PostScript is written.
TEST_F(PpdtoolEmit, BadArguments) {
  for (const char* arguments :
       {"-o", "-o =x", "-o ZQMixedMedia:=x", "--codepage 1", "--pages 0", "--bogus", "other.ppd"}) {
    const EmitRun run = Emit(arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
  }
}

// The job is run twice, with QRV_LandscapeDoc false and then true, because the emitted code reads
// that name and both branches must run. gs exits with 0 only if the code raised no PostScript
// error.
TEST_F(PpdtoolEmit, GhostscriptAcceptsTheJob) {
  if (std::system("gs --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Ghostscript (gs, package ghostscript) is not installed";
  }
  for (const char* orientation : {"false", "true"}) {
    const EmitRun run = Emit(std::string(kJob) + " --pages 2");
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path job = dir_ / "job.ps";
    // The trailing showpage makes gs carry out the page drawing that the watermark exec line sets
    // up.
    std::ofstream(job, std::ios::binary) << "%!PS\n/QRV_LandscapeDoc " << orientation << " def\n"
                                         << run.out << "showpage\n";
    const std::string command =
        "gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER '" + job.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "gs refused the job, landscape " << orientation;
  }
}

}  // namespace
