/*
 * Drives the palette editor through its buttons, its handlers and mouse events. Edits change the
 * dialog's own markers; saving writes them to the palette store, and OK or Apply hands them to the
 * view. The store is read again when the dialog is shown or activated, so entries written directly
 * by a test appear only after that. Marker positions run from 0 to 238, and a mark is drawn 6
 * pixels below its position, which explains the offsets in the mouse coordinates.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dialogs/dialog_fixture.h"
#include "dialogs/t_palette.h"
#include "graphics/palette_store.h"
#include "platform/t_my_registry.h"
#include "support/display_edit.h"

namespace lumbra {
namespace {

class PaletteDialogTest : public test::ViewDialogFixture {
 protected:
  void SetUp() override {
    ViewDialogFixture::SetUp();
    // The dialog works on the view and is therefore created after it and destroyed before it.
    dlg = std::make_unique<TPalette>(*view, messages);
    dlg->OnApplied = [this] { ++applied; };
  }
  void TearDown() override {
    dlg.reset();
    ViewDialogFixture::TearDown();
  }
  void open() {
    dlg->show();
    settle();
  }
  bool enabled(const char* button) const { return dlg->Button(button)->isEnabled(); }
  std::vector<int32_t> positions() const { return dlg->Markers().Points().positions; }
  // The entries in list order: the two built-in palettes come first, then the stored ones.
  QStringList listed() const {
    QStringList out;
    for (int i = 0; i < dlg->PalList()->count(); ++i) out << dlg->PalList()->itemText(i);
    return out;
  }

  std::unique_ptr<TPalette> dlg;
  // The name of the view's palette.
  QString paletteName() const { return QString::fromStdString(view->Display().paletteName); }
  int applied = 0;
};

TEST_F(PaletteDialogTest, MakeSaveAndApplyAPalette) {
  open();
  EXPECT_EQ(dlg->windowTitle(), "Palette");
  EXPECT_EQ(listed(), (QStringList{"Seismic - R/Wh/B(Default)", "Velocity (Default)"}));
  EXPECT_EQ(dlg->PalList()->currentIndex(), 0);
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 119, 238}));
  EXPECT_FALSE(enabled("BtnSavPal"));
  EXPECT_FALSE(enabled("BtnDelPal"));
  EXPECT_EQ(dlg->MrkList()->count(), 3);
  // The percentage is measured from the middle position 119: 119 gives 0 and 238 gives 100.
  EXPECT_EQ(dlg->MrkList()->item(1)->text(), "   0.0 % 0");
  EXPECT_EQ(dlg->MrkList()->item(2)->text(), " 100.0 % 1");
  // Marker 0 selected: red.
  EXPECT_EQ(dlg->HsLab()->text(), "Hue/Saturation: 0 / 240");
  EXPECT_EQ(dlg->BrLab()->text(), "Brightness: 120");

  dlg->Button("BtnAddMrk")->click();
  // The new marker goes halfway between markers 0 and 1: (0 + 119) / 2 is cut to 59. Its colour is
  // halfway too, so green and blue become 255 / 2, cut to 127.
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 59, 119, 238}));
  EXPECT_EQ(dlg->Markers().Colour(1), MakeColour(255, 127, 127));
  EXPECT_EQ(dlg->Markers().Selected(), 1);
  EXPECT_TRUE(dlg->Modified());
  // An edit of a built-in palette becomes a new one.
  EXPECT_EQ(dlg->PalList()->currentText(), "New-0");
  EXPECT_TRUE(enabled("BtnSavPal"));
  EXPECT_FALSE(enabled("BtnDelPal"));

  // A green marker.
  dlg->SetHueSaturation(80, 240);
  dlg->SetLightness(120);
  EXPECT_EQ(dlg->CurrentColour(), MakeColour(0, 255, 0));
  // The pickers only set the current colour; this button gives it to the selected marker.
  dlg->Button("BtnSetClr")->click();
  EXPECT_EQ(dlg->Markers().Colour(1), MakeColour(0, 255, 0));

  dlg->PalList()->setEditText("Greenish");
  dlg->Button("BtnSavPal")->click();
  // A refused save would report itself as a status message.
  EXPECT_EQ(messages.count(MessageCall::Kind::Status), 0u);
  EXPECT_TRUE(listed().contains("Greenish"));
  EXPECT_FALSE(enabled("BtnSavPal"));
  EXPECT_TRUE(enabled("BtnDelPal"));
  // A separate store object reads the palette back, so this checks what was saved and not what the
  // dialog still holds.
  const PalettePoints stored = PaletteStore().LoadPalette("Greenish");
  EXPECT_EQ(stored.positions, positions());
  EXPECT_EQ(stored.colours, dlg->Markers().Points().colours);

  test::editDisplay(*view, [&](DisplayState& d) { d.densityMode = 2; });
  dlg->Button("BtnOK")->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(paletteName(), "Greenish");
  // The view's canvas got the expanded palette: entry 59 is the new green marker.
  EXPECT_EQ(view->SectionCanvas().MasterPalette()[17 + 59], PalEntry::FromColour(MakeColour(0, 255, 0)));

  // The next showing lists it and starts with it.
  open();
  EXPECT_EQ(dlg->PalList()->currentText(), "Greenish");
  EXPECT_EQ(positions(), stored.positions);
  EXPECT_TRUE(enabled("BtnDelPal"));
  // Deleting removes the stored entry but leaves the markers and the name in the dialog, which now
  // count as unsaved.
  dlg->Button("BtnDelPal")->click();
  EXPECT_FALSE(listed().contains("Greenish"));
  EXPECT_EQ(dlg->PalList()->currentText(), "Greenish");  // kept for saving again
  EXPECT_TRUE(enabled("BtnSavPal"));
  EXPECT_FALSE(enabled("BtnDelPal"));
  std::vector<std::string> names;
  PaletteStore().ListPalettes(names);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Greenish") == names.end());
}

TEST_F(PaletteDialogTest, VelocityAndMarkerButtons) {
  open();
  dlg->ChoosePalette(1);
  EXPECT_EQ(dlg->Markers().Count(), 13);
  EXPECT_FALSE(enabled("BtnSavPal"));
  EXPECT_FALSE(enabled("BtnDelPal"));  // the built-in palettes cannot be deleted
  dlg->ChoosePalette(0);
  // Marker 1 of the default: inner, neighbours on either side of 127.
  dlg->SelectMarker(1);
  EXPECT_TRUE(enabled("BtnDelMrk"));
  EXPECT_TRUE(enabled("BtnMidCrl"));
  EXPECT_TRUE(enabled("BtnCentr"));
  // The button moves the marker to the fixed position 127, not to 119, the midpoint of its
  // neighbours. It therefore needs one neighbour below 127 and one above.
  dlg->Button("BtnCentr")->click();
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 127, 238}));
  // Marker 1 takes the colour halfway between its neighbours, the red and blue ends.
  dlg->Button("BtnMidCrl")->click();
  EXPECT_EQ(dlg->Markers().Colour(1), midrgb(MakeColour(255, 0, 0), MakeColour(0, 0, 255)));
  dlg->Button("BtnDelMrk")->click();
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 238}));
  // The selection falls back to the marker before the deleted one. That is an end marker, which
  // can be neither deleted nor centred.
  EXPECT_EQ(dlg->Markers().Selected(), 0);
  EXPECT_FALSE(enabled("BtnDelMrk"));
  EXPECT_FALSE(enabled("BtnCentr"));

  // A gap of 1 leaves no room.
  PaletteStore().SavePalette("tight", [] {
    // Marker 1 has plenty of room after it, from 1 to 238, but no free position between 0 and 1.
    // The refusal below shows that the gap before an inner marker decides.
    PalettePoints p;
    p.Add(MakeColour(0, 0, 0), 0);
    p.Add(MakeColour(9, 9, 9), 1);
    p.Add(MakeColour(255, 255, 255), 238);
    return p;
  }());
  dlg->Activate();  // what the next showing does
  // Indices 0 and 1 belong to the built-in palettes, so a stored one must come after them.
  ASSERT_GT(dlg->PalList()->findText("tight"), 1);
  dlg->ChoosePalette(dlg->PalList()->findText("tight"));
  dlg->SelectMarker(1);
  EXPECT_FALSE(enabled("BtnAddMrk"));
  messages.clear();
  // The handler is called directly because click() does nothing on a disabled button.
  dlg->AddMarkerClick();
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "No room for insertion!");
  EXPECT_EQ(dlg->Markers().Count(), 3);
}

TEST_F(PaletteDialogTest, DraggingAMarker) {
  open();
  dlg->SelectMarker(1);
  // Marks are drawn 6 pixels below the palette rows: marker 1 (119) sits at y 125.
  dlg->MarkerPress(125);
  ASSERT_TRUE(dlg->Dragging());
  // Row 0 would be position -6; the marker stops at 1, one step from its neighbour at 0, so
  // markers never meet or swap.
  dlg->MarkerMove(0);
  EXPECT_EQ(dlg->Markers().Position(1), 1);
  // At the other end it stops at 237, one step before the marker at 238.
  dlg->MarkerMove(1000);
  EXPECT_EQ(dlg->Markers().Position(1), 237);
  EXPECT_FALSE(dlg->Modified());  // until released
  // The release row counts as the last move: 60 - 6 = 54.
  dlg->MarkerRelease(60);
  EXPECT_FALSE(dlg->Dragging());
  EXPECT_EQ(dlg->Markers().Position(1), 54);
  EXPECT_TRUE(dlg->Modified());
  // (54 - 119) / 119 is -0.546.
  EXPECT_EQ(dlg->MrkList()->item(1)->text().left(8), " -54.6 %");
  // A press near another marker selects it instead of dragging.
  dlg->MarkerPress(238 + 6 - 2);
  // The press was 2 pixels above marker 2's mark at 244, close enough to select it.
  EXPECT_FALSE(dlg->Dragging());
  EXPECT_EQ(dlg->Markers().Selected(), 2);
  // Through the mouse.
  dlg->SelectMarker(1);
  QTest::mousePress(dlg->MrkBox(), Qt::LeftButton, {}, QPoint(8, 54 + 6));
  QTest::mouseMove(dlg->MrkBox(), QPoint(8, 100 + 6));
  // This event is built by hand so that it states the held left button; for a move the button
  // argument itself is NoButton.
  QMouseEvent move(QEvent::MouseMove, QPointF(8, 106), dlg->MrkBox()->mapToGlobal(QPointF(8, 106)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dlg->MrkBox(), &move);
  QTest::mouseRelease(dlg->MrkBox(), Qt::LeftButton, {}, QPoint(8, 106));
  EXPECT_EQ(dlg->Markers().Position(1), 100);
}

TEST_F(PaletteDialogTest, PickersAndTheirFrames) {
  open();
  dlg->SetHueSaturation(300, -5);
  // Values outside 0 to 240 are moved to the nearer end, 300 to 240 and -5 to 0.
  EXPECT_EQ(dlg->Hue(), 240);
  EXPECT_EQ(dlg->Saturation(), 0);
  QWidget* hsPanel = dlg->findChild<QWidget*>("HSPanel");
  ASSERT_NE(hsPanel, nullptr);
  QTest::mouseClick(hsPanel, Qt::LeftButton, {}, QPoint(1, 1));  // top-left frame: hue 0, saturation 240
  EXPECT_EQ(dlg->Hue(), 0);
  EXPECT_EQ(dlg->Saturation(), 240);
  // Hue is the x coordinate, while saturation counts upwards from the bottom: 240 - 40 = 200.
  QTest::mouseClick(dlg->HsBox(), Qt::LeftButton, {}, QPoint(160, 40));
  EXPECT_EQ(dlg->Hue(), 160);
  EXPECT_EQ(dlg->Saturation(), 200);
  // Lightness grows downwards, so row 30 is 30 and a click on the bottom frame below gives 240.
  QTest::mouseClick(dlg->LBox(), Qt::LeftButton, {}, QPoint(5, 30));
  EXPECT_EQ(dlg->Lightness(), 30);
  QWidget* lPanel = dlg->findChild<QWidget*>("LPanel");
  QTest::mouseClick(lPanel, Qt::LeftButton, {}, QPoint(1, lPanel->height() - 1));
  EXPECT_EQ(dlg->Lightness(), 240);
  EXPECT_EQ(dlg->HsLab()->text(), "Hue/Saturation: 160 / 200");
  EXPECT_EQ(dlg->BrLab()->text(), "Brightness: 240");
  // With saturation 0 the hue of 160 no longer matters and the colour is a grey.
  dlg->findChild<QPushButton*>("BtnS0")->click();
  dlg->findChild<QPushButton*>("BtnLCenter")->click();
  EXPECT_EQ(dlg->CurrentColour(), MakeColour(127, 127, 127));  // 120 * 255 / 240
  // The hue-saturation picture: hue left to right, saturation bottom to top.
  EXPECT_EQ(dlg->HsImage().pixelColor(0, 0), QColor(255, 0, 0));
  // Row 0 is full saturation and hue 160 is two thirds of the circle, which is blue; in row 240
  // every hue would be the same grey.
  EXPECT_EQ(dlg->HsImage().pixelColor(160, 0), QColor(0, 0, 255));
  EXPECT_EQ(dlg->HsImage().pixelColor(77, 240), QColor(127, 127, 127));
}

TEST_F(PaletteDialogTest, DamagedAndRefusedStoreEntries) {
  {
    // The block ends the registry object's life before the store is used.
    TMyRegistry reg;
    ASSERT_TRUE(reg.OpenKey(PaletteStore::KeyOf("broken"), true));
    // A word stands where the store expects a colour, which makes the entry damaged.
    reg.WriteString("color[0]", "red");
    reg.CloseKey();
  }
  PaletteStore().SavePalette("sound", SeismicDefaultPalette());
  open();
  EXPECT_FALSE(listed().contains("broken"));
  EXPECT_TRUE(listed().contains("sound"));
  EXPECT_NE(messages.lastText(MessageCall::Kind::Status).find("\"broken\" is damaged"), std::string::npos);

  // The built-in names are never stored over; a backslash would make a key path.
  dlg->ChoosePalette(0);
  // Adding a marker gives the dialog an unsaved edit, so there is something to save under the
  // refused names.
  dlg->Button("BtnAddMrk")->click();
  for (const char* name : {"Velocity (Default)", "Seismic - R/Wh/B(Default)", "a\\b"}) {
    messages.clear();
    dlg->PalList()->setEditText(name);
    dlg->SavePaletteClick();
    EXPECT_EQ(messages.lastText(MessageCall::Kind::Status).rfind("Parameter error: ", 0), 0u) << name;
    // The refused save leaves the edit unsaved, so saving stays possible.
    EXPECT_TRUE(enabled("BtnSavPal")) << name;
  }
  std::vector<std::string> names;
  PaletteStore().ListPalettes(names);
  // The store lists names without judging their contents: the damaged entry is hidden by the
  // dialog but not removed, and none of the refused names was written.
  EXPECT_EQ(names, (std::vector<std::string>{"broken", "sound"}));
  // Apply with an unsaved edit names no stored palette.
  test::editDisplay(*view, [](DisplayState& d) { d.paletteName = "sound"; });
  // The name set just before shows that Apply itself replaces it.
  dlg->ApplyClick();
  EXPECT_EQ(paletteName(), "");
}

}  // namespace
}  // namespace lumbra
