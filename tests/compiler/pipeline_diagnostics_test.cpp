// What a compile says about the PPD it compiles: why it failed, and what it questioned on
// the way, each with the file and line at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/diagnostic.h"
#include "tests/compiler/pipeline_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;

// Each test compiles Model.PPD in a fresh directory and collects the findings in diagnostics_. As
// the tests below expect it, Compile returns 1 on success and 0 on failure.
class CompileDiagnostics : public testing::Test {
 protected:
  // Compiles `text` as the PPD Model.PPD; the findings go to diagnostics_.
  int Compile(const std::string& text) {
    ppd_ = dir_.Write("Model.PPD", text);
    // Replacing settings_ acquires the freshly written file through this test's manager.
    settings_ = std::make_unique<HeldSettings>(manager_, ppd_);
    return (*settings_)->Compile(&diagnostics_);
  }
  CfgSettings& Settings() { return *settings_->get(); }

  // "LINE: message" of each finding about the PPD, one a line.
  std::string Findings() const {
    std::string text;
    for (const Diagnostic& d : diagnostics_.all()) {
      // Every finding has to name the PPD itself, not an included file.
      EXPECT_EQ(d.file, ppd_.string()) << d.message;
      // Cuts the path off the formatted text, so ".../Model.PPD:4: warning: ..." becomes ":4:
      // warning: ...".
      text += d.Format().substr(d.file.size()) + "\n";
    }
    return text;
  }

  ScratchDir dir_;
  CfgSettingsManager manager_;
  fs::path ppd_;
  std::unique_ptr<HeldSettings> settings_;
  Diagnostics diagnostics_;
};

// The number of the line after the small PPD.
const int kAfterSmallPpd =
    static_cast<int>(std::count(kSmallPpd.begin(), kSmallPpd.end(), '\n')) + 1;

TEST_F(CompileDiagnostics, TextAfterAClosingQuoteCostsNothingButAWarning) {
  const std::string text =
      "*PPD-Adobe: \"4.3\"\n"
      "*OpenUI *Fold/Fold: PickOne\n"
      "*DefaultFold: Yes\n"
      "*Fold Yes/Yes: \"<< /Fold 2 >> setpagedevice\" Fold ROM\n"
      "*Fold No/No: \"\"\n"
      "*CloseUI: *Fold\n" +
      std::string(kSmallPpd);
  ASSERT_EQ(Compile(text), 1);
  EXPECT_EQ(Findings(),
            ":4: warning: *Fold: text after the closing quote is ignored: 'Fold ROM'\n");
  // The feature keeps both options, the option its quoted text alone, and the features
  // after it are there.
  const auto* options = Settings().keys.GetChildren(SlotOf(Settings(), u"*Fold"));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->size(), 2u);
  EXPECT_FALSE(SlotOf(Settings(), u"<< /Fold 2 >> setpagedevice").IsNone());
  // Walks every soup string to show that the ignored text never got in.
  for (uint32_t slot = 0; slot < Settings().soup.GetCount(); ++slot) {
    EXPECT_EQ(TextOf(Settings(), SoupSlotID(static_cast<int32_t>(slot))).find("ROM"),
              std::string::npos);
  }
  EXPECT_NE(Settings().cache.Get(SlotOf(Settings(), u"*InputSlot")), nullptr);
}

TEST_F(CompileDiagnostics, QuotedValuesThatStillFailSayWhereTheyStand) {
  const std::string longLine(300, 'x');
  struct Case {
    const char* name;
    std::string tail;  // after the small PPD
    int result;
    std::string findings;
  };
  // The *Broken statement opens on the first line after the small PPD. In the first case, "two" is
  // at opened + 1 and the long line at opened + 2.
  const int opened = kAfterSmallPpd;
  const std::vector<Case> cases = {
      {"a line too long inside the value fails the compile at that line",
       "*Broken: \"one\ntwo\n" + longLine + "\n\"\n", 0,
       ":" + std::to_string(opened + 2) +
           ": *Broken: line longer than 255 bytes inside the quoted value opened at line " +
           std::to_string(opened) + "\n"},
      {"a quote open at the end drops its statement, reported where it opened",
       "*Broken: \"one\ntwo\n", 1,
       ":" + std::to_string(opened) +
           ": warning: *Broken: the quoted value opened here is never closed and takes in the rest "
           "of "
           "the file; the statement is ignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the findings of the previous case, so that Findings sees only this case.
    diagnostics_ = {};
    EXPECT_EQ(Compile(std::string(kSmallPpd) + c.tail), c.result);
    EXPECT_EQ(Findings(), c.findings);
    // An error is recorded exactly when Compile returned 0, while a warning alone keeps the result
    // at 1.
    EXPECT_EQ(diagnostics_.HasErrors(), c.result == 0);
    // Drops the held settings before the next case rewrites Model.PPD.
    settings_.reset();
  }
}

// 400 features with 100 options each give 40,000 distinct option names. For example, feature 3,
// option 7 is "O307". That is more than the 32768 the message gives as the limit, so the count in
// the message begins with "40".
TEST_F(CompileDiagnostics, MoreStringsThanSectionsCanNameIsRefused) {
  // 400 features of 100 options, each small enough for its record.
  std::string text(kSmallPpd);
  for (int feature = 0; feature < 400; ++feature) {
    const std::string key = "*Big" + std::to_string(feature);
    text += "*OpenUI " + key + ": PickOne\n";
    for (int i = 0; i < 100; ++i)
      text += key + " O" + std::to_string(feature * 100 + i) + ": \"\"\n";
    text += "*CloseUI: " + key + "\n";
  }
  EXPECT_EQ(Compile(text), 0);
  const Diagnostic* error = diagnostics_.FirstError();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind, Diagnostic::Kind::kLimit);
  EXPECT_EQ(error->line, 0);
  EXPECT_EQ(error->message.find("the PPD needs 40"), 0u) << error->message;
  EXPECT_NE(error->message.find("at most 32768"), std::string::npos) << error->message;
  EXPECT_TRUE(Settings().cache.IsEmpty());
}

// Eight constraint lines, each with a flaw of its own. An unknown feature, in either position,
// drops the constraint. An unknown option constrains every option of its feature, even when the
// other side names no option, as on the *InputSlot line.
TEST_F(CompileDiagnostics, ConstraintsThatNameWhatThePpdLacksAreReported) {
  const std::string text = std::string(kSmallPpd) +
                           "*UIConstraints: *Stapler On *Duplex DuplexNoTumble\n"
                           "*UIConstraints: *Duplex DuplexNoTumble *Stapler On\n"
                           "*UIConstraints: *Duplex Sideways *MediaType Transparency\n"
                           "*UIConstraints: *Duplex DuplexNoTumble *MediaType Glossy\n"
                           "*UIConstraints: *InputSlot *MediaType Glossy\n"
                           "*UIConstraints: *Duplex\n"
                           "*UIConstraints: *Duplex DuplexNoTumble\n"
                           "*NonUIConstraints: Copies *Duplex DuplexNoTumble\n";
  ASSERT_EQ(Compile(text), 1);
  // Builds the ":N: " prefix that Findings leaves for the line offset lines after the small PPD.
  const auto at = [](int offset) { return ":" + std::to_string(kAfterSmallPpd + offset) + ": "; };
  EXPECT_EQ(Findings(),
            at(0) + "warning: *UIConstraints: '*Stapler' is not a feature of the PPD; the " +
                "constraint is ignored\n" + at(1) +
                "warning: *UIConstraints: '*Stapler' is not a feature of the PPD; the "
                "constraint is ignored\n" +
                at(2) +
                "warning: *UIConstraints: 'Sideways' is not an option of '*Duplex', so every "
                "option of it is constrained\n" +
                at(3) +
                "warning: *UIConstraints: 'Glossy' is not an option of '*MediaType', so every "
                "option of it is constrained\n" +
                at(4) +
                "warning: *UIConstraints: 'Glossy' is not an option of '*MediaType', so every "
                "option of it is constrained\n" +
                at(5) +
                "warning: *UIConstraints: names fewer than two tokens; the constraint is "
                "ignored\n" +
                at(6) +
                "warning: *UIConstraints: names no second feature; the constraint is ignored\n" +
                at(7) +
                "warning: *NonUIConstraints: 'Copies' has no options; the constraint is "
                "ignored\n");
  // Every one of these findings has the constraint kind, and none is an error, which is why
  // Compile returned 1.
  for (const Diagnostic& d : diagnostics_.all()) EXPECT_EQ(d.kind, Diagnostic::Kind::kConstraint);
}

}  // namespace
