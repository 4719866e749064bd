// The selection dialog over the core's trace selection: the same traces as lumbra-cli select, the
// parameter alerts, the stop of a running pass.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <sstream>

#include "dialogs/output_dialog_fixture.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_trace_choice_pages.h"

namespace lumbra {
namespace {

// Compares the dialog's result with the batch program's in one form: vectors of trace indexes that
// count from 0.
class SelectionDialogTest : public test::OutputDialogTest {
 protected:
  std::unique_ptr<TSelection> make() {
    auto d = std::make_unique<TSelection>([this] { return filePtr(); }, &messages);
    d->ResetSelectionParams();
    d->show();
    QCoreApplication::processEvents();
    return d;
  }
  // The file indexes lumbra-cli select prints (1-based trace numbers), and its message.
  std::vector<int> cliSelection(const std::string& args, std::string& message) {
    // Splits the program's output into trace numbers and a message. A line that starts with a
    // digit and has no blank is a number and is stored less 1. "3 trace(s) selected" also starts
    // with a digit, but its blanks make it the message. If several lines are not numbers, the last
    // one stays.
    const auto r = cli("select", args);
    std::istringstream in(r.out);
    std::vector<int> out;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
          line.find(' ') == std::string::npos)
        out.push_back(std::stoi(line) - 1);
      else
        message = line;
    }
    return out;
  }
  // Copies into a standard vector, which GoogleTest can compare and print.
  static std::vector<int> listOf(const intArray& a) {
    std::vector<int> out;
    for (int i = 0; i < a.Count(); ++i) out.push_back(a[i]);
    return out;
  }
};

// "&Select" only computes the list and shows the count; "OK" hands it to the file. The test
// therefore looks at the label after the first click and at the file after the second.
TEST_F(SelectionDialogTest, EachPageSelectsWhatTheBatchProgramSelects) {
  struct Case {
    const char* what;
    std::function<void(TTraceChoicePages&)> set;
    std::string cliArgs;
    std::string label;
  };
  // Traces 2 to 10 by 3 are 2, 5 and 8, which gives three. CDP 110 to 140 by 10 asks for 110, 120,
  // 130 and 140, which gives four. Of the six even trace numbers up to 12, the condition on bytes
  // 73 to 76 leaves four.
  const Case cases[] = {
      {"trace numbers 2 to 10 every 3rd",
       [](TTraceChoicePages& p) {
         p.CkAllTr->click();
         p.EdTrMin->setText("2");
         p.EdTrMax->setText("10");
         p.EdTrStp->setEditText("3");
       },
       "--traces 2:10:3", "3 trace(s) selected"},
      {"CDP 110 to 140 every 10",
       [this](TTraceChoicePages& p) {
         p.CkAllTr->click();
         p.SetHeader(field("CDP"));
         p.EdTrMin->setText("110");
         p.EdTrMax->setText("140");
         p.EdTrStp->setEditText("10");
       },
       "--header CDP --range 110:140:10", "4 trace(s) selected"},
      {"an expression",
       [](TTraceChoicePages& p) {
         p.PageControl1->setCurrentIndex(1);
         p.EdExpr->setPlainText("and(below(H(73,4), 970), equal(mod(N, 2), 0))");
       },
       "--expr 'and(below(H(73,4), 970), equal(mod(N, 2), 0))'", "4 trace(s) selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = make();
    c.set(*d->Pages());
    bool followed = false;
    d->SetSelectionChanged([&followed] { followed = true; });
    // "OK" stays disabled until a pass has produced a result.
    EXPECT_FALSE(d->SbOK->isEnabled());
    d->SbSelect->click();
    EXPECT_EQ(d->SelLab->text().toStdString(), c.label);
    ASSERT_TRUE(d->SbOK->isEnabled());
    std::string cliMessage;
    const std::vector<int> expected = cliSelection(c.cliArgs, cliMessage);
    EXPECT_EQ(cliMessage, c.label);
    d->SbOK->click();
    EXPECT_TRUE(followed);
    EXPECT_EQ(listOf(file->selection()), expected);
    EXPECT_FALSE(d->isVisible());
    // The file is shared by the cases, so the selection is emptied for the next one.
    file->setSelection(intArray());
  }
}

TEST_F(SelectionDialogTest, WrongParametersAlertAndSelectNothing) {
  struct Case {
    const char *min, *max, *step;
    std::string alert;
    const char* focus;
  };
  // With twelve traces both limits must lie in 1 to 12. When 6 and 5 are in the wrong order, the
  // alert speaks of the maximum but the focus goes to the minimum box.
  const Case cases[] = {
      {"0", "5", "1", "Parameter error : 'Hdr min' should be > 0 and < 13", "EdTrMin"},
      {"6", "5", "1", "Parameter error : 'Hdr max' should be >= 'Hdr min.'", "EdTrMin"},
      {"1", "13", "1", "Parameter error : 'Hdr max' should be > 0 and < 13", "EdTrMax"},
      {"1", "5", "-1", "Parameter error : 'Step' should be >= 0", "EdTrStp"},
      {"x", "5", "1", "Parameter error : bad floating point number: x", "EdTrMin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    messages.clear();
    auto d = make();
    d->activateWindow();
    TTraceChoicePages& p = *d->Pages();
    p.CkAllTr->click();
    p.EdTrMin->setText(c.min);
    p.EdTrMax->setText(c.max);
    p.EdTrStp->setEditText(c.step);
    d->SbSelect->click();
    EXPECT_EQ(texts(MessageCall::Kind::Alert), std::vector<std::string>{c.alert});
    EXPECT_FALSE(d->SbOK->isEnabled());
    // Asks the dialog for its own focus child, which Qt keeps even if the window never becomes
    // active.
    QWidget* focus = d->focusWidget();
    ASSERT_NE(focus, nullptr);
    // The step box is a combo: its line edit holds the focus.
    const QString name = focus->objectName().isEmpty() && focus->parentWidget()
                             ? focus->parentWidget()->objectName()
                             : focus->objectName();
    EXPECT_EQ(name.toStdString(), c.focus);
  }
}

TEST_F(SelectionDialogTest, AllTracesAndAStoppedPassSelectAll) {
  auto d = make();
  // Trace numbers 1 to the count: all, so no list.
  TTraceChoicePages& p = *d->Pages();
  p.CkAllTr->click();
  d->SbSelect->click();
  EXPECT_EQ(d->SelLab->text().toStdString(), "All traces are selected");
  // An empty list stands for "all traces" and not for "none", so code that reads the list must
  // treat Count() == 0 as the full file.
  EXPECT_EQ(d->SelectionList().Count(), 0);

  // A click on "&Select" while an expression pass runs stops it: nothing found, all selected.
  p.PageControl1->setCurrentIndex(1);
  // True for every trace, since N starts at 1. A pass that ran to its end could not report that
  // nothing was found, so the label below proves the stop.
  p.EdExpr->setPlainText("above(N, 0)");
  EXPECT_TRUE(d->SbSelect->isEnabled());
  clickSoon(d->SbSelect);
  d->SbSelect->click();
  EXPECT_EQ(d->SelLab->text().toStdString(), "No traces have been found, so selecting all");
  EXPECT_EQ(d->SelectionList().Count(), 0);
  EXPECT_EQ(d->ProgressBar1->value(), 0);

  // An expression that does not parse turns red and disables "&Select".
  p.EdExpr->setPlainText("N >");
  // The text is checked as soon as it changes; no click is needed.
  EXPECT_FALSE(d->SbSelect->isEnabled());
  p.PageControl1->setCurrentIndex(0);
  // The wrong expression is still in its box, but it does not count while the trace range page is
  // in front.
  EXPECT_TRUE(d->SbSelect->isEnabled());
}

}  // namespace
}  // namespace lumbra
