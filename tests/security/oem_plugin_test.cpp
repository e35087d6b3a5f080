// Runs with BIDI_OEM_PLUGIN naming the test plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/module.h"
#include "platform/settings.h"
#include "security/oem_interface.h"
#include "security/oem_manager.h"
#include "tests/security/test_oem_plugin.h"

namespace {

class OEMPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = platform::SharedLibrary::Load(platform::GetSettings().oemPlugin);
    ASSERT_TRUE(module_);
    setMode_ = reinterpret_cast<TestPluginSetModeFn>(module_->Symbol(kTestPluginSetMode));
    ASSERT_TRUE(setMode_);
    oem_ = std::make_unique<COEMInterface>(*module_);
  }
  void TearDown() override {
    if (setMode_) setMode_(kTestPluginNormal);
  }

  std::u16string Algo1(const std::string& bytes) {
    std::vector<char16_t> out(oem_->EncryptAlgo1(bytes.data(), bytes.size(), nullptr, 0));
    if (!oem_->EncryptAlgo1(bytes.data(), bytes.size(), out.data(), out.size())) return u"<0>";
    return out.data();
  }
  std::u16string Algo2(const char16_t* text) {
    std::vector<char16_t> out(oem_->EncryptAlgo2(text, nullptr, 0));
    if (!oem_->EncryptAlgo2(text, out.data(), out.size())) return u"<0>";
    return out.data();
  }

  std::unique_ptr<platform::SharedLibrary> module_;
  TestPluginSetModeFn setMode_ = nullptr;
  std::unique_ptr<COEMInterface> oem_;
};

TEST_F(OEMPlugin, KeyMaterialByNameLastCaseInsensitiveMatchWins) {
  // The plug-in's longest value has 64 digits, so every fetch asks for 32 bytes.
  EXPECT_EQ(oem_->GetEncryptionData(u"Algo_1", nullptr, 0), 32u);
  uint8_t key[32] = {};
  ASSERT_EQ(oem_->GetEncryptionData(u"Algo_1", key, sizeof key), 8u);
  EXPECT_EQ(std::vector<uint8_t>(key, key + 8),
            (std::vector<uint8_t>{0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1}));
  EXPECT_EQ(oem_->GetEncryptionData(u"algo_2_EXTRA", key, sizeof key), 16u);
  EXPECT_EQ(key[15], 0x0F);

  EXPECT_EQ(oem_->GetEncryptionData(u"Algo_1", key, 31), 0u);  // below the reported size
  EXPECT_EQ(oem_->GetEncryptionData(u"Algo_3", nullptr, 0), 0u);
  EXPECT_EQ(oem_->GetEncryptionData(u"Algo", key, sizeof key), 0u);
  EXPECT_EQ(oem_->GetEncryptionData(nullptr, key, sizeof key), 0u);
}

TEST_F(OEMPlugin, Algo1PadsAndEnciphersEachBlockWithDes) {
  // Expected values from an independent DES: 0123456789ABCDEF -> 85E813540F0AB405 under
  // 133457799BBCDFF1 (FIPS 46 worked example); a full pad block of 08s -> FDF2E174492922F8.
  EXPECT_EQ(Algo1("\x01\x23\x45\x67\x89\xAB\xCD\xEF"), u"85E813540F0AB405FDF2E174492922F8");
  EXPECT_EQ(Algo1(""), u"FDF2E174492922F8");
  // Eight characters become 16 bytes and 32 digits; the size query counts the terminator.
  const std::string eight = "password";
  EXPECT_EQ(oem_->EncryptAlgo1(eight.data(), eight.size(), nullptr, 0), 33u);
  char16_t small[32];
  EXPECT_EQ(oem_->EncryptAlgo1(eight.data(), eight.size(), small, 32), 0u);
  EXPECT_EQ(Algo1(eight).size(), 32u);
}

TEST_F(OEMPlugin, Algo2EmitsCbcCiphertextOfThePaddedText) {
  // Expected values from an independent AES-256-CBC under the SP 800-38A F.2.5 key and
  // vector. Padding is P bytes of value P - 1 after the text's NUL.
  struct Case {
    const char16_t* text;
    const char16_t* hex;
  };
  const Case cases[] = {
      {u"secret", u"635976FA0BD17D498BE1ED0DC218587A"},
      // 17 bytes with the NUL: a second block of fifteen 0E bytes.
      {u"ABCDEFGHIJKLMNOP", u"6E2982F3AFD990C5445DF5CF163CEF54039004E329B4A219879A0F2D9F756740"},
      {u"\u00E9", u"B4972965F56AB9CA2F40003B3D7DC461"},        // code page 1252: E9
      {u"\uFEFF\u00E9", u"96C6D92CAAD4E3373863F28ADB8B26AA"},  // a mark selects UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(Algo2(c.text), c.hex);

  EXPECT_EQ(oem_->EncryptAlgo2(u"secret", nullptr, 0), 53u);
  char16_t out[53];
  EXPECT_EQ(oem_->EncryptAlgo2(u"secret", out, 52), 0u);  // no room beyond the capacity
  EXPECT_EQ(oem_->EncryptAlgo2(nullptr, out, 53), 0u);
  EXPECT_EQ(oem_->EncryptAlgo2(nullptr, nullptr, 0), 0u);
}

TEST_F(OEMPlugin, AFailingOrEmptyPluginGivesNoMaterial) {
  for (int mode : {kTestPluginFailing, kTestPluginEmpty, kTestPluginHuge}) {
    SCOPED_TRACE(mode);
    setMode_(mode);
    uint8_t key[32];
    EXPECT_EQ(oem_->GetEncryptionData(u"Algo_1", nullptr, 0), 0u);
    EXPECT_EQ(oem_->GetEncryptionData(u"Algo_1", key, sizeof key), 0u);
    EXPECT_EQ(Algo1("password"), u"<0>");
    EXPECT_EQ(Algo2(u"password"), u"<0>");
  }
}

TEST_F(OEMPlugin, UnterminatedValuesAndOverstatedCountsStayInTheTable) {
  setMode_(kTestPluginUnterminated);
  // The "ALGO_1" value fills its slot; it is cut at the slot's last unit: 64 digits.
  uint8_t key[32] = {};
  ASSERT_EQ(oem_->GetEncryptionData(u"Algo_1", key, sizeof key), 32u);
  EXPECT_EQ(std::vector<uint8_t>(key, key + 32), std::vector<uint8_t>(32, 0x11));
}

TEST(OEMManager, AcquireGivesThePluginAndHoldsIt) {
  COEMInterface* first = nullptr;
  {
    OEMInterfaceHold hold;
    first = hold.get();
    ASSERT_TRUE(first);
    char16_t out[33];
    EXPECT_EQ(first->EncryptAlgo1("password", 8, out, 33), 32u);
  }
  std::atomic<bool> acquired{false};
  COEMInterface* const held = OEMManager::Acquire();
  EXPECT_EQ(held, first);
  std::thread second([&] {
    OEMInterfaceHold hold;
    acquired = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired) << "a second user got in while the first held the plug-in";
  OEMManager::Release();
  second.join();
  EXPECT_TRUE(acquired);
}

TEST(OEMManager, ConcurrentFirstUseCreatesOneManager) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<COEMInterface*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      OEMInterfaceHold hold;
      seen[i] = hold.get();
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(seen[0]);
  for (COEMInterface* oem : seen) EXPECT_EQ(oem, seen[0]);
}

}  // namespace
