// The setup rules without the screen, as the page reaches them: the menus each card asks for, the
// entry boxes' bounds, and the choices as they land in the settings and the file's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "setuprules/setuprules.h"
#include "soundsystem/soundsystem.h"
#include "support/program_state.h"

namespace {

// Runs the setup rules without a screen: a card index goes in, a list of menus comes out, and a
// choice from a menu lands in the shared sound settings, where the tests read it back. Because
// those settings outlive a single test, the fixture loads defaults before each one and resets the
// program state after it. The last test needs no menus and checks only how a settings struct turns
// into bytes.
class SetupRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A card described in the environment of the machine running the tests could change which card
    // is detected.
    unsetenv("BLASTER");
    unsetenv("ULTRASND");
    StartHeadlessTest();
    SoundSetDefaults();
  }
  void TearDown() override { ResetProgramState(); }
};

TEST_F(SetupRulesTest, EveryCardGetsTheMenusOfItsDeviceInOrder) {
  SetupMenu cards;
  ASSERT_EQ(SetupCardMenu(&cards), 0);
  const int16_t detected = SoundSettings().deviceNumber;
  EXPECT_EQ(SetupCards()[static_cast<size_t>(cards.initial)].device, detected);
  // Indexed by the numeric value of SetupStep, so the order must follow that enum; the card step
  // adds no bit.
  constexpr uint8_t kStepBits[] = {0, kStepPort, kStepIrq, kStepDma, kStepMixRate,
                                   kStepOutputMode};
  for (int i = 0; i < static_cast<int>(cards.entries.size()); ++i) {
    SCOPED_TRACE(cards.entries[static_cast<size_t>(i)]);
    std::vector<SetupMenu> menus;
    ASSERT_EQ(SetupChooseCard(i, detected, &menus), 0);
    const SetupCard card = SetupCards()[static_cast<size_t>(i)];
    EXPECT_EQ(SoundSettings().deviceNumber, card.device);
    EXPECT_EQ(SoundSettings().cardType, card.cardType);
    uint8_t seen = 0;
    SetupStep last = SetupStep::kCard;
    for (const SetupMenu& menu : menus) {
      // Strictly greater, so a repeated step fails as well as one out of order.
      EXPECT_GT(menu.step, last) << "menus come in dialog order";
      last = menu.step;
      seen |= kStepBits[static_cast<int>(menu.step)];
      ASSERT_GE(menu.initial, 0);
      ASSERT_LT(static_cast<size_t>(menu.initial), menu.entries.size());
      // "Other" is the one entry beyond the values, and only where a box stands behind it.
      EXPECT_EQ(menu.entries.size(), menu.values.size() + (menu.box != nullptr ? 1 : 0));
      if (menu.box != nullptr) {
        EXPECT_EQ(menu.entries.back(), "Other");
      }
    }
    // Comparing the whole mask catches a missing menu as well as one the device does not call for.
    EXPECT_EQ(seen, SoundDeviceTable()[card.device].steps);
  }
}

TEST_F(SetupRulesTest, EntryBoxesTakeWhatTheyCanHoldWithinTheirBounds) {
  SetupMenu cards;
  ASSERT_EQ(SetupCardMenu(&cards), 0);
  std::vector<SetupMenu> menus;
  ASSERT_EQ(SetupChooseCard(7, SoundSettings().deviceNumber, &menus), 0);  // Sound Blaster 1.0
  // The cases below keep pointers into this vector and compare them with &port, so it must not
  // change while they are in use.
  const SetupMenu& port = menus[0];
  const SetupMenu& rate = menus[3];
  ASSERT_EQ(port.step, SetupStep::kPort);
  ASSERT_EQ(rate.step, SetupStep::kMixRate);
  const int other = static_cast<int>(port.values.size());
  struct Case {
    const SetupMenu* menu;
    const char* typed;
    bool taken;
    int32_t stored;  // the port or the rate after the choice
  };
  // Empty text counts as 0, which is accepted as a port but refused as a rate.
  const Case cases[] = {
      {&port, "e8C", true, 0xE8C}, {&port, "", true, 0},        {&port, "FFF", true, 0xFFF},
      {&port, "1000", false, 0},   {&port, "2G0", false, 0},    {&port, " 22", false, 0},
      {&rate, "12345", true, 12345}, {&rate, "65535", true, 65535}, {&rate, "65536", false, 0},
      {&rate, "0", false, 0},      {&rate, "", false, 0},       {&rate, "123456", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Neither starting value matches an accepted case, so a refused entry that still wrote
    // something would show.
    SoundSettings().port = -1;
    SoundSettings().mixRate = 44100;
    const int index = c.menu == &port ? other : static_cast<int>(rate.values.size());
    EXPECT_EQ(SetupChoose(*c.menu, index, c.typed), c.taken);
    const int32_t stored = c.menu == &port ? SoundSettings().port : SoundSettings().mixRate;
    EXPECT_EQ(stored, c.taken ? c.stored : (c.menu == &port ? -1 : 44100)) << "untouched";
  }
}

TEST_F(SetupRulesTest, ConfigBytesAreSevenLittleEndianFieldsInFileOrder) {
  // Each field takes two bytes, low byte first: 44100 is AC44h and gives 44 AC, and -1 gives FF
  // FF.
  const SoundConfig config = {3, 5, 0x220, -1, 1, 44100, 9};
  const std::array<uint8_t, kSoundConfigBytes> expected = {
      0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0xFF, 0xFF, 0x01, 0x00, 0x44, 0xAC, 0x09, 0x00};
  EXPECT_EQ(SoundConfigBytes(config), expected);
}

}  // namespace
