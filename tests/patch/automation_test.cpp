/*
 * Builds the six-module default patch, has PatchStateJson write it as JSON, and checks the
 * table-wide values and then single modules under the key patch.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "patch/automation.h"
#include "patch/patch.h"
#include "table.h"

namespace {

using fakes::TableTest;

TEST_F(TableTest, StateListsTheModulesInUse) {
  BuildDefaultPatch();
  g_linkSelected = true;
  g_selLinkModule = 3;
  g_selLinkInput = 1;
  nlohmann::json state;
  PatchStateJson(state);
  const nlohmann::json& patch = state["patch"];
  EXPECT_EQ(patch["moduleCount"], 6);
  EXPECT_EQ(patch["selected"], 0);
  EXPECT_EQ(patch["micModule"], -1);
  EXPECT_EQ(patch["playing"], false);
  EXPECT_EQ(patch["linkSelected"], true);
  EXPECT_EQ(patch["selLinkModule"], 3);
  EXPECT_EQ(patch["selLinkInput"], 1);
  ASSERT_EQ(patch["modules"].size(), 6u);
  // The whole object is compared, so an added, missing or renamed key fails too. The module sits
  // at (150, 100) and its rectangle reaches 8 to each side: 142 to 158 and 92 to 108.
  const nlohmann::json expected = {
      {"index", 3},       {"kind", "Multiplier"}, {"iconId", 114}, {"rect", {142, 92, 158, 108}},
      {"inputs", {4, 5}}, {"outputs", {0}},       {"param", 0},    {"phase", 0},
      {"waveform", 0},
  };
  EXPECT_EQ(patch["modules"][3], expected);
  EXPECT_EQ(patch["modules"][0]["kind"], "Speaker");
  EXPECT_EQ(patch["modules"][0]["outputs"], nlohmann::json::array());
  EXPECT_EQ(patch["modules"][4]["kind"], "Volume");
}

}  // namespace
