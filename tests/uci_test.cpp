// The "uci" checker against a store made for the test: the named form, the
// "@" type form, which arguments count, and no store at all.
#include <memory>

#include "engine/entry.h"
#include "engine/evaluator.h"
#include "tests/fixture_tree.h"
#include "tests/support.h"
#include "platform/uci/uci.h"
#include "checkers/store_reference.h"

namespace {

const char cfg_file[] =
    "config block 'main'\n"
    "\toption mode 'auto'\n"
    "\tlist item 'a1'\n"
    "\tlist item 'a2'\n"
    "config other 'side'\n"
    "\toption mode 'manual'\n"
    "\toption item 'side-item'\n"
    "config block 'spare'\n"
    "\toption item 'solo'\n"
    "\toption path c:\\dir\n"
    "config block\n"
    "\toption mode 'hidden'\n"
    "config 'block-0'\n"
    "\toption mode 'dash'\n";

// A section of another type holds the name "main" here.
const char cfg2_file[] = "config other 'main'\n\toption mode 'auto'\n";

class UciChecker : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree = new fixture_tree;
    tree->dir("conf");
    tree->write("conf/cfg", cfg_file);
    tree->write("conf/cfg2", cfg2_file);
    tree->write("conf/broken", "config block 'main'\n\toption mode 'auto\n");
    tree->write("up", cfg_file);
  }
  static void TearDownTestSuite() {
    delete tree;
    tree = nullptr;
  }
  void SetUp() override { env = std::make_unique<scoped_confdir>(tree->path("conf")); }
  void TearDown() override { env.reset(); }

  static fixture_tree *tree;
  std::unique_ptr<scoped_confdir> env;
};

fixture_tree *UciChecker::tree = nullptr;

const check_case named_cases[] = {
    {"uci('cfg', 'main', 'mode')", "auto", DTR_STRING},
    {"uci('cfg', 'main', 'mode')", "Auto", DTR_NONE},
    {"uci('cfg', 'main', 'mode')", " auto", DTR_NONE},
    {"uci('cfg', 'main', 'mode')", "auto ", DTR_NONE},
    {"uci('cfg', 'main', 'mode')", "aut", DTR_NONE},
    {"uci('cfg', 'side', 'mode')", "manual", DTR_STRING},
    {"uci(\"cfg\", \"main\", \"mode\")", "auto", DTR_STRING},
    // Lists match one whole item.
    {"uci('cfg', 'main', 'item')", "a1", DTR_STRING},
    {"uci('cfg', 'main', 'item')", "a2", DTR_STRING},
    {"uci('cfg', 'main', 'item')", "a1 a2", DTR_NONE},
    {"uci('cfg', 'main', 'item')", "a", DTR_NONE},
    {"uci('cfg', 'spare', 'path')", "c:\\dir", DTR_STRING},
    // Missing package, section or option; the names are exact bytes,
    // backslashes kept.
    {"uci('nope', 'main', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', 'nomain', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', 'main', 'nomode')", "auto", DTR_NONE},
    {"uci('Cfg', 'main', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', 'Main', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', 'ma\\in', 'mode')", "auto", DTR_NONE},
    {"uci('', 'main', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', '', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', 'main', '')", "auto", DTR_NONE},
    {"uci('broken', 'main', 'mode')", "auto", DTR_NONE},
    {"uci('../up', 'main', 'mode')", "auto", DTR_NONE},
    // The named form needs an option; the package and section must be text.
    {"uci('cfg', 'main')", "auto", DTR_NONE},
    {"uci('cfg', 'main')", "main", DTR_NONE},
    {"uci", "auto", DTR_NONE},
    {"uci()", "auto", DTR_NONE},
    {"uci('cfg')", "main", DTR_NONE},
    {"uci('cfg', 5)", "main", DTR_NONE},
    {"uci(5, 'main', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', 'main', 5)", "auto", DTR_NONE},
    {"uci('cfg', or('main'), 'mode')", "auto", DTR_NONE},
    // A fourth argument and beyond are never read.
    {"uci('cfg', 'main', 'mode', 'junk')", "auto", DTR_STRING},
    {"uci('cfg', 'main', 'mode', 5, list('x'))", "auto", DTR_STRING},
    // As part of larger expressions.
    {"or('x', uci('cfg', 'main', 'mode'))", "auto", DTR_STRING},
    {"or(uci('cfg', 'main', 'mode'), 5)", "5", DTR_NUMBER},
    {"and(uci('cfg', 'main', 'mode'), uci('cfg2', 'main', 'mode'))", "auto", DTR_STRING},
    {"not(uci('cfg', 'main', 'mode'))", "auto", DTR_NONE},
    {"list(uci('cfg', 'main', 'item'))", "a1 a2 a1", DTR_STRING},
    {"list(uci('cfg', 'main', 'item'))", "a1 a3", DTR_NONE},
    {"neg(uci('cfg', 'main', 'mode'))", "!auto", DTR_STRING},
};

TEST_F(UciChecker, NamedForm) { expect_cases(named_cases); }

const check_case type_cases[] = {
    {"uci('cfg', '@block')", "main", DTR_STRING},
    {"uci('cfg', '@block')", "spare", DTR_STRING},
    {"uci('cfg', '@block')", "side", DTR_NONE},
    {"uci('cfg', '@other')", "side", DTR_STRING},
    {"uci('cfg', '@block-0')", "main", DTR_NONE},
    {"uci('cfg2', '@block')", "main", DTR_NONE},
    {"uci('cfg2', '@other')", "main", DTR_STRING},
    // With an option: any section of the type, single value or list item;
    // sections without it are passed over.
    {"uci('cfg', '@block', 'item')", "a1", DTR_STRING},
    {"uci('cfg', '@block', 'item')", "a2", DTR_STRING},
    {"uci('cfg', '@block', 'item')", "solo", DTR_STRING},
    {"uci('cfg', '@block', 'item')", "a1 a2", DTR_NONE},
    {"uci('cfg', '@block', 'item')", "side-item", DTR_NONE},
    {"uci('cfg', '@other', 'item')", "side-item", DTR_STRING},
    {"uci('cfg', '@block', 'mode')", "auto", DTR_STRING},
    // The anonymous section is reached by the name the store gave it.
    {"uci('cfg', '@block', 'mode')", "hidden", DTR_STRING},
    {"uci('cfg', '@block-0', 'mode')", "dash", DTR_STRING},
    {"uci('cfg', '@block', 'mode')", "dash", DTR_NONE},
    {"uci('cfg', '@block', 'mode')", "manual", DTR_NONE},
    {"uci('cfg', '@block', 'nothing')", "auto", DTR_NONE},
    // A numeric or call option is absent: the value is a section name.
    {"uci('cfg', '@block', 5)", "main", DTR_STRING},
    {"uci('cfg', '@block', 5)", "auto", DTR_NONE},
    {"uci('cfg', '@block', list('x'))", "spare", DTR_STRING},
    {"uci('cfg', '@block', 'mode', 'item')", "a1", DTR_NONE},
    // No index or extended syntax; the empty type matches no section here.
    {"uci('cfg', '@block[0]', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', '@block[0]')", "main", DTR_NONE},
    {"uci('cfg', '@')", "main", DTR_NONE},
    {"uci('cfg', '@', 'mode')", "auto", DTR_NONE},
    {"uci('cfg', '@Block')", "main", DTR_NONE},
    {"uci('nope', '@block')", "main", DTR_NONE},
    {"uci('broken', '@block')", "main", DTR_NONE},
    {"uci('cfg', '@block')", "@block", DTR_NONE},
};

TEST_F(UciChecker, TypeForm) { expect_cases(type_cases); }

// Checks in one store context, as the schema walk makes them: from the
// second question on, the store answers from its index.
TEST_F(UciChecker, TypeFormAskedAgainInOneContext) {
  uci_context *store = uci_alloc_context();
  ASSERT_NE(store, nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    for (const check_case &c : type_cases) {
      SCOPED_TRACE(describe(c) + ", pass " + std::to_string(pass));
      dt_program program;
      ASSERT_TRUE(dt_prepare(&program, c.code));
      EXPECT_EQ(dt_run_in(&program, c.value, store), c.expected);
    }
  }
  uci_free_context(store);
}

// Without a store every "uci" check rejects; with one the same nodes accept.
TEST_F(UciChecker, NoContextRejectsEverything) {
  const check_case accepted[] = {
      {"uci('cfg', 'main', 'mode')", "auto", DTR_STRING},
      {"uci('cfg', '@block')", "main", DTR_STRING},
      {"uci('cfg', '@block', 'mode')", "auto", DTR_STRING},
  };
  for (const check_case &c : accepted) {
    SCOPED_TRACE(describe(c));
    compiled_expression compiled = compile_captured(c.code);
    ASSERT_TRUE(compiled.ok);
    dt_context ctx = compiled.ctx;
    ctx.value = c.value;
    ctx.config = nullptr;
    EXPECT_FALSE(dt_invoke(&ctx));
    EXPECT_EQ(dt_uci_lookup(&ctx, "cfg", nullptr, nullptr, UCI_TYPE_PACKAGE), nullptr);
    EXPECT_FALSE(dt_uci_match_option(&ctx, "cfg", "main", "mode"));

    ctx = compiled.ctx;
    ctx.value = c.value;
    ctx.config = uci_alloc_context();
    ASSERT_NE(ctx.config, nullptr);
    EXPECT_TRUE(dt_invoke(&ctx));
    uci_free_context(ctx.config);
  }
}

TEST_F(UciChecker, LookupExpectsAType) {
  dt_context ctx{};
  ctx.config = uci_alloc_context();
  ASSERT_NE(ctx.config, nullptr);
  ctx.value = "auto";
  EXPECT_NE(dt_uci_lookup(&ctx, "cfg", nullptr, nullptr, UCI_TYPE_PACKAGE), nullptr);
  EXPECT_EQ(dt_uci_lookup(&ctx, "cfg", nullptr, nullptr, UCI_TYPE_SECTION), nullptr);
  EXPECT_NE(dt_uci_lookup(&ctx, "cfg", "main", nullptr, UCI_TYPE_SECTION), nullptr);
  EXPECT_EQ(dt_uci_lookup(&ctx, "cfg", "main", nullptr, UCI_TYPE_OPTION), nullptr);
  EXPECT_NE(dt_uci_lookup(&ctx, "cfg", "main", "mode", UCI_TYPE_OPTION), nullptr);
  EXPECT_EQ(dt_uci_lookup(&ctx, "cfg", "main", "mode", UCI_TYPE_SECTION), nullptr);
  EXPECT_EQ(dt_uci_lookup(&ctx, "cfg", "nomain", nullptr, UCI_TYPE_PACKAGE), nullptr);
  EXPECT_TRUE(dt_uci_match_option(&ctx, "cfg", "main", "mode"));
  EXPECT_FALSE(dt_uci_match_option(&ctx, "cfg", "main", nullptr));
  uci_free_context(ctx.config);
}

}  // namespace
