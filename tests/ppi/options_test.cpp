/*
 * Checks how command-line options are registered, looked up and filled from an argument list. The
 * fixture creates the global registry before each test and adds the program's options to it; its
 * helpers then parse argument lists and read back the values that the registry's entries hold.
 * Parsing therefore leaves state behind, which the table test uses on purpose to see that the next
 * parse clears it. The last test drives the parser class alone and needs no registry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "ppi/program/options.h"
#include "ppi/program/options_parser.h"
#include "ppi/program/ppi_options.h"

namespace {

// The result points into the strings of `args`, so these must outlive it. No closing null pointer
// is added; the count has to travel with the array.
std::vector<const char*> argvOf(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return argv;
}

class OptionRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    hlvOptionRegistryCreate();
    registerPpiOptions();
  }
  // A braced list passed here lives until the call returns, which covers the time the parser reads
  // the pointers.
  unsigned parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv = argvOf(args);
    return hlvOptionsParseArgs(static_cast<int>(argv.size()), argv.data());
  }
  // The value stored for an option, or "<unset>".
  std::string valueOf(const char* name) {
    // The id -1 leaves the name to decide. A stored empty text comes back as "", so it stays
    // distinct from an option without a value.
    const char* value = hlvContainerInternalGetStr(hlvOptionFind(name, -1), HLV_OPTION_VALUE);
    return value ? value : "<unset>";
  }
};

TEST_F(OptionRegistry, ParsesTheCommandLineCases) {
  struct Case {
    std::vector<std::string> args;
    unsigned code;
    bool help, find, generate;
    std::string findValue, generateValue;
  };
  const std::string unset = "<unset>";
  // Code 1 stands for an accepted line, 0 for a refused one. In the unmatched quote case the
  // arguments act as one line with a blank after each: the value runs from `abc` through `--help`
  // to the final blank, and help itself stays unset.
  const Case cases[] = {
      {{"/opt/vantrel/tarvelon-ppi"}, 1, false, false, false, unset, unset},
      {{"ppi", "--generate"}, 1, false, false, true, unset, unset},
      {{"ppi", "-generate"}, 1, false, false, true, unset, unset},
      // A value goes to any key followed by a plain word.
      {{"ppi", "--generate", "now"}, 1, false, false, true, unset, "now"},
      {{"ppi", "generate"}, 0, false, false, false, unset, unset},
      {{"ppi", "--Generate"}, 0, false, false, false, unset, unset},
      {{"ppi", "--find", "a b"}, 1, false, true, false, "a b", unset},
      // A tab earns no quotes, so the argument splits and "b" has no key.
      {{"ppi", "--find", "a\tb"}, 0, false, true, false, "a", unset},
      // An unmatched quote takes the rest of the line, blanks included.
      {{"ppi", "--find", "\"abc", "--help"}, 1, false, true, false, "abc --help ", unset},
      // A backslash keeps the quote after it.
      {{"ppi", "--find", "a\\\"b"}, 1, false, true, false, "a\\\"b", unset},
      {{"ppi", "--find", "-"}, 1, false, true, false, "-", unset},
      {{"ppi", "--find", "a", "--find", "b"}, 1, false, true, false, "b", unset},
      {{"ppi", "--help", "--find"}, 1, true, true, false, unset, unset},
      {{"ppi", "--help", "--nosuch"}, 0, false, false, false, unset, unset},
      {{"-ppi", "--generate"}, 0, false, false, false, unset, unset},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "]";
    // A marked option from the case before must not survive the next parse.
    parse({"ppi", "--generate", "x", "--help", "--find", "y"});
    // The preceding parse has marked all three options and given two of them values, so whatever
    // is left over would show up in the checks below.
    EXPECT_EQ(parse(c.args), c.code) << line;
    // The flags and values of a row count only for an accepted line; for a refused one just the
    // code is compared.
    if (c.code == 1) {
      EXPECT_EQ(hlvOptionIsSet(HLV_CMDLINE_OPTION_HELP), c.help) << line;
      EXPECT_EQ(hlvOptionIsSet(HLV_CMDLINE_OPTION_FIND), c.find) << line;
      EXPECT_EQ(hlvOptionIsSet(PPI_OPTION_GENERATE), c.generate) << line;
      EXPECT_EQ(valueOf("find"), c.findValue) << line;
      EXPECT_EQ(valueOf("generate"), c.generateValue) << line;
    }
  }
  const char* none[] = {"ppi", "--nosuch"};
  // The same arguments with their real count would be refused for the unknown key. A count of 0 or
  // a null array is taken as an empty line and accepted.
  EXPECT_EQ(hlvOptionsParseArgs(0, none), 1u);
  EXPECT_EQ(hlvOptionsParseArgs(2, nullptr), 1u);
}

TEST_F(OptionRegistry, FindAndRegistration) {
  registerPpiOptions();
  // SetUp has registered the options already, so the second registration must leave the count at
  // 4.
  EXPECT_EQ(hlvListCount(g_optionRegistry), 4u);

  // The lookup by name ignores case, whereas the parser refuses `--Generate` in the table above.
  HlvCmdlineOption* generate = hlvOptionFind("GENERATE", -1);
  ASSERT_NE(generate, nullptr);
  EXPECT_EQ(hlvContainerInternalGetUint(generate, HLV_OPTION_ID), 7u);
  EXPECT_STREQ(hlvContainerInternalGetStr(generate, HLV_OPTION_ID_NAME), "PPI_OPTION_GENERATE");
  // An option without an argument text leaves that field unset instead of storing an empty one.
  EXPECT_FALSE(hlvContainerIsSet(generate, HLV_OPTION_ARGUMENT));

  // With a null name the id alone finds the option.
  HlvCmdlineOption* script = hlvOptionFind(nullptr, HLV_CMDLINE_OPTION_OPTIONS_SCRIPT);
  ASSERT_NE(script, nullptr);
  EXPECT_STREQ(hlvContainerInternalGetStr(script, HLV_OPTION_NAME), "optionsScript");
  EXPECT_STREQ(hlvContainerInternalGetStr(script, HLV_OPTION_ARGUMENT), "script=file");
  EXPECT_EQ(hlvContainerInternalGetUint(script, HLV_OPTION_FLAGS), HLV_OPTION_TAKES_ARGUMENT);
  EXPECT_EQ(hlvOptionFind("nosuch", 99), nullptr);

  // A name or an id already taken is not registered again.
  HLV_OPTION_DEF clash{"other", PPI_OPTION_GENERATE, "", nullptr, 0, "X"};
  // The name is new here but the id is taken; the next definition has a free id, 42, and a name
  // that differs from "help" only in case. Either clash is enough for a refusal.
  EXPECT_EQ(hlvOptionRegister(&clash), 0);
  HLV_OPTION_DEF sameName{"Help", 42, "", nullptr, 0, "X"};
  EXPECT_EQ(hlvOptionRegister(&sameName), 0);
  EXPECT_EQ(hlvListCount(g_optionRegistry), 4u);
}

TEST_F(OptionRegistry, WithoutRegistryNothingIsFoundOrSet) {
  hlvContainerListDestroy(g_optionRegistry);
  // The global pointer must be cleared along with the list, or the calls below would reach into
  // destroyed memory.
  g_optionRegistry = nullptr;
  EXPECT_EQ(hlvOptionFind("generate", 7), nullptr);
  // Without a registry no key can be known, so a line with a key is refused, while the bare
  // program name further down still passes.
  EXPECT_EQ(parse({"ppi", "--generate"}), 0u);
  EXPECT_FALSE(hlvOptionIsSet(PPI_OPTION_GENERATE));
  EXPECT_EQ(parse({"ppi"}), 1u);
  HLV_OPTION_DEF option{"generate", 7, "", nullptr, 0, "X"};
  EXPECT_EQ(hlvOptionRegister(&option), 0);
}

TEST(OptionsParser, KeyListProgramNameAndKeylessValues) {
  const char* argv[] = {" tarvelon-ppi", "first", "--find", "a", "--find", "b", "-'quoted", "second"};
  hlvOptionsParser parser(8, argv);
  EXPECT_EQ(parser.ProgramName(), "tarvelon-ppi");
  EXPECT_EQ(parser.KeyList(), (std::vector<std::string>{"__nokey__0", "find", "find", "quoted"}));
  EXPECT_EQ(parser.Value("__nokey__0"), "first");
  EXPECT_EQ(parser.Value("find"), "b");
  EXPECT_EQ(parser.Value("quoted"), "second");
  EXPECT_EQ(parser.Value("absent"), "");
  EXPECT_EQ(parser.Prefix(), "-");
  EXPECT_EQ(parser.Keys().size(), 3u);

  // Only a leading single quote of a longer key goes; a lone one stays.
  const char* quoteKey[] = {"ppi", "--'"};
  EXPECT_EQ(hlvOptionsParser(2, quoteKey).KeyList(), (std::vector<std::string>{"'"}));
  const char* nulls[] = {"ppi", nullptr, "--help"};
  // A null entry is skipped and the arguments after it are still read.
  EXPECT_EQ(hlvOptionsParser(3, nulls).KeyList(), (std::vector<std::string>{"help"}));
}

}  // namespace
