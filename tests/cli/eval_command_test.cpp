// lumbra-cli eval [--strict] [--file FILE [--trace N]] EXPRESSION, run as a separate program.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// Evaluates expressions through the eval subcommand and compares exit status, stdout and stderr
// exactly. SetUp writes a six-trace SEG-Y file and a three-trace CST file with values computed
// from the zero-based trace index, so each expected number can be worked out by hand. Tests list
// EvalCase rows, which expectCases passes one at a time to run. Usage errors and the other
// subcommands are checked outside that table, by fragments of their output or by status.
struct EvalCase {
  std::string args;
  int status;
  std::string out;
  std::string err;
};

class EvalCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeismicFixture f;
    f.traces = 6;
    f.bigEndian = false;
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      // Each entry is a 1-based byte position, a format and a value; k counts from 0, so trace 5
      // holds -3 * 4 = -12 here.
      h.push_back({29, 2, -3.0 * k});
      // Bytes 237-240 are the last four of the trace header, so H(237,4) is the furthest 4-byte
      // read that still fits; H(238,4) would need byte 241.
      h.push_back({237, 4, 1000000.0 + k});
    };
    segy = dir.file("a.sgy");
    f.write(segy);

    SeismicFixture c;
    c.layout = FixtureLayout::Cst;
    c.traces = 3;
    c.samples = 100;
    c.intervalUs = 2000;
    cst = dir.file("a.cst");
    c.write(cst);
  }

  test::CommandResult run(const std::string& args) const {
    // The settings path is set for this one command, so the result does not depend on the settings
    // of whoever runs the tests. The expression must arrive in args with its own shell quotes, or
    // the shell would expand * and split at semicolons and parentheses.
    return test::runCommand("LUMBRA_SETTINGS='" + dir.file("settings.json") + "' '" + test::cliPath() +
                            "' eval " + args);
  }

  void expectCases(const std::vector<EvalCase>& cases) const {
    for (const EvalCase& c : cases) {
      SCOPED_TRACE(c.args);
      // The checks below are EXPECTs, so one failing row does not hide the rows after it; the
      // trace above names the row.
      const auto r = run(c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
    }
  }

  test::TempDir dir;
  std::string segy;
  std::string cst;
};

TEST_F(EvalCommandTest, SoftErrorsAsTheHeaderBoundExpressions) {
  // Results print with up to 17 significant digits, which is why 0.1 + 0.2 shows its rounding
  // error while 7 and -2.5 stay short. A soft error replaces only the failing operation: sqrt(-1)
  // becomes 0 and the sum goes on to 4. The final semicolon is optional in this mode.
  expectCases({
      {"'1 + 2 * 3'", 0, "7\n", ""},
      {"'x = 2; x * M_PI'", 0, "6.2831853071795862\n", ""},
      {"'0.1 + 0.2'", 0, "0.30000000000000004\n", ""},
      {"'-2.5;'", 0, "-2.5\n", ""},
      // soft errors: division by zero and domain errors give 0
      {"'1 / 0'", 0, "0\n", ""},
      {"'sqrt(-1) + 4'", 0, "4\n", ""},
      // errors that stay errors
      {"'(1 + 2'", 1, "", "Unmatched parenthesis \n"},
      {"''", 1, "", "Empty Expression\n"},
      {"'H(1,4)'", 1, "", "Eval Error: Null pointer passed to function \n"},
      {"'nosuch(1)'", 1, "", "Function does not exist in function list \n"},
      {"'N + L'", 0, "0\n", ""},  // no file: no trace
  });
}

TEST_F(EvalCommandTest, StrictRunsTheBareLanguage) {
  // The same mistakes as in the soft mode now end with status 1 and a numbered message, and an
  // expression without its final semicolon is refused. The wording differs between the modes too,
  // so the rows cannot be shared.
  expectCases({
      {"--strict '1 + 2 * 3;'", 0, "7\n", ""},
      {"--strict '1 / 0;'", 1, "", "error 20: Attempted a division by zero \n"},
      {"--strict 'sqrt(-1);'", 1, "", "error 19: A parameter passed was out of range or result to big \n"},
      {"--strict '1 + 2'", 1, "", "error 13: Missing semicolon at end of expression \n"},
      {"--strict '(1 + 2;'", 1, "", "error 11: Unmatched parenthesis \n"},
      {"--strict ''", 1, "", "error 10: Empty expression string passed to parse \n"},
      {"--strict 'H(1,4);'", 1, "", "error 2: Null pointer passed to function \n"},
  });
}

TEST_F(EvalCommandTest, FileBindsTheHeaderOfTheTrace) {
  const std::string s = "--file '" + segy + "'";
  // N is the 1-based trace number and L the number of traces. The first row gives each term its
  // own digits: 1 * 1000 + 100 + 1 * 10 + 6 = 1116, so a wrong term shows in the result. For trace
  // 4 the CDP is 103, and 103 * 10 + 4 = 1034.
  expectCases({
      // trace 1 by default: sequence number 1, CDP 100, N 1, L 6
      {s + " 'H(1,4) * 1000 + H(21,4) + N * 10 + L'", 0, "1116\n", ""},
      {s + " --trace 4 'H(21,4) * 10 + N'", 0, "1034\n", ""},
      {s + " --trace 5 'H(29,2)'", 0, "-12\n", ""},
      {s + " --trace 6 'H(237,4)'", 0, "1000005\n", ""},
      {s + " --trace 6 --strict 'H(237,4) + L;'", 0, "1000011\n", ""},
      // H never reads past the 240-byte record, soft errors or not
      {s + " 'H(238,4)'", 1, "", "Eval Error: A parameter passed was out of range or result to big \n"},
      {s + " --strict 'H(238,4);'", 1, "",
       "error 19: A parameter passed was out of range or result to big \n"},
      {s + " --strict 'H(2,4) / (N - 1);'", 1, "", "error 20: Attempted a division by zero \n"},
      {s + " 'H(2,4) / (N - 1)'", 0, "0\n", ""},
      // CST headers are little-endian: CDP 100 + k at 13-16
      {"--file '" + cst + "' --trace 3 'H(13,4) + N'", 0, "105\n", ""},
  });
}

TEST_F(EvalCommandTest, HeaderNamesReadTheCurrentTrace) {
  const std::string s = "--file '" + segy + "'";
  // TRCID is the field at bytes 29-30, so trace 5 gives -12 + 104 = 92. In the assignment row the
  // right-hand CDP still reads the header, 100; the later CDP reads the assigned 101, and doubling
  // gives 202.
  expectCases({
      // CDP is 100 + k, FFID 1; TRCIDX is the trace number
      {s + " 'CDP'", 0, "100\n", ""},
      {s + " --trace 4 'CDP * 10 + N'", 0, "1034\n", ""},
      {s + " --trace 5 'TRCID + CDP'", 0, "92\n", ""},
      {s + " --trace 3 'TRCIDX'", 0, "3\n", ""},
      {s + " --trace 2 'equal(CDP, 101)'", 0, "1\n", ""},
      // assigned, a header name holds the header's value until the assignment
      {s + " 'CDP = CDP + 1; CDP * 2'", 0, "202\n", ""},
      {s + " 'x = CDP; x'", 0, "100\n", ""},
      // a name read, never assigned and no header is an error naming it
      {s + " 'CPD * 2'", 1, "", "Unknown name: CPD\n"},
      {"'CPD'", 1, "", "Unknown name: CPD\n"},
      // without a file there is no header to read
      {"'CDP'", 1, "", "Eval Error: Null pointer passed to function \n"},
  });

  // The same names in a header update and a selection.
  const std::string cli = "LUMBRA_SETTINGS='" + dir.file("settings.json") + "' '" + test::cliPath() + "' ";
  // This rewrites the fixture file itself, so it must come after the cases above that expect the
  // original CDPs, and before the selection below.
  auto r = test::runCommand(cli + "update-headers '" + segy + "' --set 'CDP=CDP*2' --journal '" +
                            dir.file("u.jnl") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // Trace 6 held 105, so the doubled value read back is 210.
  expectCases({{s + " --trace 6 'CDP'", 0, "210\n", ""}});
  // After the update the CDPs run 200, 202, 204 and so on, so 204 belongs to trace 3 alone.
  r = test::runCommand(cli + "select '" + segy + "' --expr 'equal(CDP,204)'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::linesOf(r.out).front(), "3");
  // The misspelt name must make the command fail; if it quietly read as 0, the selection would
  // merely come out empty.
  r = test::runCommand(cli + "select '" + segy + "' --expr 'equal(CPD,204)'");
  EXPECT_NE(r.status, 0);
}

TEST_F(EvalCommandTest, BadFilesTracesAndArguments) {
  const std::string missing = dir.file("missing.sgy");
  const std::string shortFile = dir.file("short.sgy");
  test::writeFileBytes(shortFile, std::vector<uint8_t>(100, 0));
  // Both range rows sit just outside the valid traces 1 to 6: 7 is one past the end, and 0 guards
  // against a zero-based reading of the number.
  expectCases({
      {"--file '" + missing + "' 1", 2, "", "Cannot open file: " + missing + "\n"},
      {"--file '" + shortFile + "' 1", 2, "", "Invalid file (too short): " + shortFile + "\n"},
      {"--file '" + segy + "' --trace 7 N", 2, "",
       "lumbra-cli eval: trace 7 is outside the file (traces 1 to 6)\n"},
      {"--file '" + segy + "' --trace 0 N", 2, "",
       "lumbra-cli eval: trace 0 is outside the file (traces 1 to 6)\n"},
  });

  // Usage errors: exit 2 with one line saying what is wrong.
  const std::pair<std::string, std::string> usage[] = {
      {"", "missing EXPRESSION"},       {"--trace 2 N", "--trace needs --file"},
      {"1 2", "unexpected argument 2"}, {"--file '" + segy + "' --trace x N", "bad integer"},
      {"--bogus 1", "--bogus"},
  };
  for (const auto& [args, message] : usage) {
    SCOPED_TRACE(args);
    const auto r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    EXPECT_EQ(r.err.rfind("lumbra-cli ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace lumbra
