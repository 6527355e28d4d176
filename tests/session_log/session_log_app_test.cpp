// The session log in the program: the driver the start row names, and "Open log folder" in the
// main window's File menu on the real widgets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "app/session_log_setup.h"
#include "tests/qt/panel_on_screen.h"

namespace ql::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- The start row's driver

TEST(DriverDescription, NamesTheCardsTheLibraryOrTheSystemsSearch) {
  // With simulate set, the cards are named by their numbers joined with ", ", so {0, 1} reads
  // "simulated cards 0, 1".
  Options simulated;
  simulated.simulate = true;
  simulated.simulated_cards = {0, 1};
  EXPECT_EQ(driver_description(simulated), "simulated cards 0, 1");

  // An empty card list reads "(none)", and each fault and defect follows after "; ": the fault
  // {"QL60258_config_set", 5} reads "always returns 5".
  simulated.simulated_cards = {};
  simulated.faults = {{"QL60258_config_set", 5}};
  simulated.defects = {{.card = 3, .defect = {}}};
  EXPECT_EQ(driver_description(simulated),
            "simulated cards (none); QL60258_config_set always returns 5; a defect on card 3");

  // A driver path is named as given; default Options name the system's library search instead.
  Options library;
  library.driver_path = "/opt/ql/libQL60258.so";
  EXPECT_EQ(driver_description(library), "/opt/ql/libQL60258.so");
  EXPECT_EQ(driver_description(Options{}), "libQL60258.so from the system's library search");
}

// ---- The File menu

class OpenLogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p().panel.start()); }
  // The screen is destroyed before the flush, so deletions it queues while going are processed
  // within this test and not leaked into the next.
  void TearDown() override {
    screen_.reset();
    test::flush_deferred_deletes();
  }

  test::PanelOnScreen& p() { return *screen_; }
  FrmMain& main_window() { return p().panel.main(); }
  // Found by object name under the main window's widget; findChild gives nullptr when there is no
  // such menu, which the tests assert against.
  QMenu* file_menu() { return p().widget(main_window())->findChild<QMenu*>("mFile"); }

  // Separators become "--" so that ElementsAre checks the order of entries and separators
  // together.
  std::vector<QString> entries() {
    std::vector<QString> texts;
    for (QAction* action : file_menu()->actions()) {
      texts.push_back(action->isSeparator() ? QString("--") : action->text());
    }
    return texts;
  }

  // Held by pointer so that TearDown can end it at a chosen point, before the deferred deletes are
  // flushed.
  std::unique_ptr<test::PanelOnScreen> screen_ = std::make_unique<test::PanelOnScreen>();
  // The opener is expected to get this file's parent folder, not the file.
  const std::filesystem::path log_file = "/var/log/ql60258/night.csv";
};

TEST_F(OpenLogFolderTest, WithoutALogTheFileMenuHoldsOnlyQuit) {
  ASSERT_NE(file_menu(), nullptr);
  EXPECT_THAT(entries(), ElementsAre("&Quit"));
}

TEST_F(OpenLogFolderTest, StandsAboveQuitAndIsNamedByItsCaption) {
  add_open_log_folder(p().front_end, main_window(), log_file, [](const QUrl&) { return true; });
  ASSERT_NE(file_menu(), nullptr);
  EXPECT_THAT(entries(), ElementsAre("Open log folder", "--", "&Quit"));

  // What a screen reader announces for the entry is its caption.
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(file_menu());
  ASSERT_NE(menu, nullptr);
  // Guards child(0): an empty menu would otherwise be read past its end.
  ASSERT_GE(menu->childCount(), 1);
  EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Open log folder");
}

TEST_F(OpenLogFolderTest, OpensTheLogsFolderWithTheDesktopsOpener) {
  std::vector<QUrl> opened;
  add_open_log_folder(p().front_end, main_window(), log_file, [&](const QUrl& folder) {
    opened.push_back(folder);
    return true;
  });
  // front() is the added entry, since it stands above the separator and Quit.
  file_menu()->actions().front()->trigger();
  EXPECT_THAT(opened, ElementsAre(QUrl("file:///var/log/ql60258")));
  EXPECT_FALSE(p().runtime.ended());
}

TEST_F(OpenLogFolderTest, AFolderTheDesktopCannotOpenIsNamedInAMessageBox) {
  add_open_log_folder(p().front_end, main_window(), log_file, [](const QUrl&) { return false; });
  QString shown;
  // The message box blocks inside trigger(), so this zero-delay timer runs from the box's own
  // event loop; clicking OK lets trigger() return, and a failed ASSERT here leaves only the
  // lambda.
  QTimer::singleShot(0, [&] {
    auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  file_menu()->actions().front()->trigger();
  EXPECT_EQ(shown,
            "The log folder /var/log/ql60258 cannot be opened with the desktop's file opener.");
  // A failed opener is reported but does not end the program.
  EXPECT_FALSE(p().runtime.ended());
}

}  // namespace
}  // namespace ql::app
