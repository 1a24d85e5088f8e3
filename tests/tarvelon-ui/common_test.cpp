/*
 * Exercises the shared UI helpers: number and money texts, colours, string and line handling,
 * combo box sorting, window geometry, opening paths, icons and label pictures. Many tests run a
 * table of inputs and expected results in a loop that names the failing case. Some change
 * process-wide state, namely the C locale, the registered settings object and the handler for file
 * URLs, and put it back through a scope object, TearDown or an explicit unset. Where a helper
 * reports through Qt's message log, a QtMessageCapture has to exist before the helper is called.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <clocale>
#include <cstdio>
#include <string>

#include "halvex/container/container.h"
#include "tarvelon-ui/common/colors.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon/layouts/answer_records.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Switches the C library's locale for the length of a scope, as QApplication
// does from LANG.
class ScopedLocale {
 public:
  // A null name makes setlocale a pure query. Its result points into storage that a later
  // setlocale may overwrite, so it is copied into a string before the switch.
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    // For a locale that is not installed setlocale returns null and changes nothing; the result is
    // kept so that a test can stop instead of running under the old locale.
    applied_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool applied() const { return applied_; }

 private:
  std::string old_;
  bool applied_ = false;
};

// QIcon has no comparison of its own, so icons are rendered at one fixed size and compared as
// images, pixel by pixel.
QImage pixels(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

}  // namespace

TEST(NumberTexts, IgnoreTheUsersLocale) {
  struct Case {
    QString text;
    QString expected;
  };
  // The table is built inside the lambda, so each call formats its texts under the locale in force
  // at that moment. A table built once outside would test the first locale alone.
  auto check = [](const char* localeName) {
    // The first argument of uiFormatMoney picks the currency: 1 puts the sign in front, 2 and 3
    // put it behind, 4 adds a word after a space, 0 leaves the bare number and 5 gives an empty
    // text. Money is not grouped, so 1234.5 becomes 1234.50₹, while uiFormatGrouped puts a comma
    // before each group of three digits.
    const Case cases[] = {
        {uiFormat("%.2f|%d|%s", 2.5, 12345, "Réglages"), "2.50|12345|Réglages"},
        {uiFormatGrouped(0), "0"},
        {uiFormatGrouped(999), "999"},
        {uiFormatGrouped(1000), "1,000"},
        {uiFormatGrouped(1234567), "1,234,567"},
        {uiFormatGrouped64(18446744073709551615ull), "18,446,744,073,709,551,615"},
        {uiFormatMoney(0, 3.14159), "3.14"},
        {uiFormatMoney(1, 12.5), "$12.50"},
        {uiFormatMoney(2, 12.5), "12.50€"},
        {uiFormatMoney(3, 1234.5), "1234.50₹"},
        {uiFormatMoney(4, 12.5), "12.50 DZD"},
        {uiFormatMoney(5, 12.5), ""},
        {uiCurrencySymbol(0), ""},
        {uiCurrencySymbol(1), "$"},
        {uiCurrencySymbol(2), "€"},
        {uiCurrencySymbol(3), "₹"},
        {uiCurrencySymbol(4), "DZD"},
        {uiCurrencySymbol(9), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << localeName;
  };
  check("C");
  ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.applied()) << "scripts/setup.sh generates de_DE.UTF-8";
  char plain[32];
  // Plain snprintf must write a decimal comma here. Without this proof the second check could pass
  // simply because the locale never took effect.
  std::snprintf(plain, sizeof plain, "%.2f", 2.5);
  ASSERT_STREQ(plain, "2,50") << "the German locale is in force";
  check("de_DE.UTF-8");
}

TEST(NumberTexts, FormatCutsLongOutput) {
  // Output that is too long is cut, not refused: 9000 characters go in and 8191 come out. The text
  // is plain ASCII, so bytes and characters count the same.
  std::string longText(9000, 'x');
  QString text = uiFormat("%s", longText.c_str());
  EXPECT_EQ(text.size(), 8191);
}

TEST(Colors, StateTableAndColourWords) {
  // Codes 0 to 12 have a colour. The nearest codes outside, -1 and 13, give an invalid QColor,
  // which callers can test with isValid.
  const struct {
    int code;
    QColor colour;
  } states[] = {
      {0, {204, 204, 255}}, {1, {255, 0, 0}},     {2, {0, 225, 0}},       {3, {204, 255, 153}},
      {4, {255, 153, 102}}, {5, {204, 255, 153}}, {6, {204, 255, 153}},   {7, {170, 255, 205}},
      {8, {204, 255, 153}}, {9, {0, 225, 0}},     {10, {255, 153, 102}}, {11, {204, 255, 153}},
      {12, {0, 225, 0}},
  };
  for (const auto& state : states) EXPECT_EQ(uiStatusColor(state.code), state.colour) << state.code;
  EXPECT_FALSE(uiStatusColor(-1).isValid());
  EXPECT_FALSE(uiStatusColor(13).isValid());

  // Opaque black packs to 0, but 0 unpacks to fully transparent black, so that one colour does not
  // come back with its alpha. Opaque white keeps all its bits.
  EXPECT_EQ(uiColorToRgba(QColor(0, 0, 0, 255)), 0u);
  EXPECT_EQ(uiColorToRgba(QColor(255, 255, 255, 255)), 0xFFFFFFFFu);
  EXPECT_EQ(uiColorFromRgba(0), QColor(0, 0, 0, 0));
  // Red sits in the highest byte and alpha in the lowest: 0x11223344 is red 0x11, green 0x22, blue
  // 0x33, alpha 0x44.
  EXPECT_EQ(uiColorFromRgba(0x11223344), QColor(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(uiColorToRgba(uiColorFromRgba(0x11223344)), 0x11223344u);
}

TEST(StringHelpers, StripSplitJoinConvert) {
  EXPECT_EQ(uiStripPathChars("C:\\a/b"), "Cab");
  // The second argument is a set of separator characters, not one separator string: with ", " both
  // the comma and the space split. Empty tokens are dropped, so ",a,,b c," yields a, b and c.
  EXPECT_EQ(uiSplitString(",a,,b c,", ", "), QStringList({"a", "b", "c"}));
  EXPECT_EQ(uiSplitString(" a ; b", ";"), QStringList({" a ", " b"})) << "tokens are not trimmed";
  EXPECT_EQ(uiSplitString("Réglages|Noël", "|"), QStringList({"Réglages", "Noël"}));
  EXPECT_TRUE(uiSplitString("", ",").isEmpty());
  EXPECT_TRUE(uiSplitString(",,,", ",").isEmpty());
  // Here the separator is inserted whole, unlike in the split.
  EXPECT_EQ(uiJoinStrings({"a", "b", "c"}, ", "), "a, b, c");
  // The conversion gives UTF-8 bytes, two for é, and keeps empty entries in their place.
  EXPECT_EQ(uiStringListToStd({"é", "", "x"}), (std::vector<std::string>{"\xC3\xA9", "", "x"}));
}

TEST(TextFiles, LinesRoundTripAsUtf8) {
  TempDir folder;
  QString path = QString::fromStdString(folder.file("tabs.dat"));
  // The list ends with an empty line, the entry a careless reader or writer would lose.
  ASSERT_TRUE(uiWriteLines(path, {"My Profiles", "Réglages", ""}));
  // Each line is followed by a newline, the empty last one too, hence the two at the end.
  EXPECT_EQ(readTestFile(folder.file("tabs.dat")), "My Profiles\nR\xC3\xA9glages\n\n");
  // The final newline ends the third line and does not start a fourth, so the list comes back with
  // the same length.
  EXPECT_EQ(uiReadLines(path), QStringList({"My Profiles", "Réglages", ""}));
  // Reading the file as one text drops the line breaks and runs the lines together.
  EXPECT_EQ(uiReadTextFile(path), "My ProfilesRéglages");

  // The folder "none" does not exist, so the file can be neither created nor read: writing returns
  // false and both readers return something empty.
  QString missing = QString::fromStdString(folder.file("none/x.dat"));
  EXPECT_FALSE(uiWriteLines(missing, {"a"}));
  EXPECT_TRUE(uiReadLines(missing).isEmpty());
  EXPECT_TRUE(uiReadTextFile(missing).isEmpty());
}

TEST(ComboBoxSort, CaseSensitiveOrderKeepsItemsAndCurrent) {
  QComboBox box;
  QPixmap red(16, 16), blue(16, 16), green(16, 16);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  green.fill(Qt::green);
  // Each item has its own icon and number, which shows whether these move together with the text
  // when the order changes.
  box.addItem(QIcon(red), "B", 1);
  box.addItem(QIcon(blue), "a", 2);
  box.addItem(QIcon(green), "A", 3);
  box.setCurrentIndex(0);
  uiSortComboBox(&box);

  ASSERT_EQ(box.count(), 3);
  // Upper-case letters sort before lower-case ones, so B comes before a; an order that ignored
  // case would put B last.
  EXPECT_EQ(box.itemText(0), "A");
  EXPECT_EQ(box.itemText(1), "B");
  EXPECT_EQ(box.itemText(2), "a");
  EXPECT_EQ(box.itemData(0).toInt(), 3);
  EXPECT_EQ(box.itemData(1).toInt(), 1);
  EXPECT_EQ(box.itemData(2).toInt(), 2);
  EXPECT_EQ(pixels(box.itemIcon(1)), red.toImage());
  // The selection follows the text, not the position: B was at index 0 and is now at index 1.
  EXPECT_EQ(box.currentText(), "B");
  box.show();
  saveScreenshot(&box);

  QComboBox twins;
  twins.addItem("x", 1);
  twins.addItem("w", 5);
  twins.addItem("x", 2);
  twins.setCurrentIndex(2);
  uiSortComboBox(&twins, false);
  ASSERT_EQ(twins.count(), 3);
  // The items x/1, w/5, x/2 sort to w, x, x. Both x entries now carry the data 1, and the 2 is
  // gone.
  EXPECT_EQ(twins.itemData(1).toInt(), 1);
  EXPECT_EQ(twins.itemData(2).toInt(), 1) << "equal texts come back as the first of them";
  // The second x was selected, at index 2; the selection lands on the first x, at index 1.
  EXPECT_EQ(twins.currentIndex(), 1);

  QComboBox empty;
  uiSortComboBox(&empty);
  EXPECT_EQ(empty.count(), 0);
  // A null box is accepted; the check is that the call returns.
  uiSortComboBox(nullptr);
}

// Gives each test a settings file in its own temporary folder and makes it the one the geometry
// helpers use. Members are destroyed in reverse order, so settings_, which writes pending changes
// when it is destroyed, goes before folder_.
class WindowGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = std::make_unique<QSettings>(QString::fromStdString(folder_.file("kestrin.ini")),
                                            QSettings::IniFormat);
    // The helpers get a plain pointer; the fixture keeps the ownership.
    uiSetSettings(settings_.get());
    screen_ = QGuiApplication::primaryScreen()->geometry();
  }
  // Runs before the members are destroyed, so the helpers are not left with a pointer to a deleted
  // QSettings.
  void TearDown() override { uiSetSettings(nullptr); }

  // Writes a rectangle under the four keys the restore function reads: name.x, name.y, name.width
  // and name.height.
  void store(const QString& name, const QRect& r) {
    settings_->setValue(name + ".x", r.x());
    settings_->setValue(name + ".y", r.y());
    settings_->setValue(name + ".width", r.width());
    settings_->setValue(name + ".height", r.height());
  }
  // A key that was never written reads as 0, so an unsaved window appears here as a rectangle of
  // zeros.
  QRect stored(const QString& name) {
    return QRect(settings_->value(name + ".x").toInt(), settings_->value(name + ".y").toInt(),
                 settings_->value(name + ".width").toInt(), settings_->value(name + ".height").toInt());
  }

  TempDir folder_;
  std::unique_ptr<QSettings> settings_;
  QRect screen_;
};

TEST_F(WindowGeometry, RestoreUsesOnlyWhatFitsTheScreen) {
  // The case that fits reaches from x 100 to x 400, so a narrower screen would fail it for the
  // wrong reason.
  ASSERT_GT(screen_.width(), 400);
  const QRect start(30, 40, 200, 150);
  // A window with nothing stored, or with a stored x of 0, stays where it is. A stored rectangle
  // that does not fit is ignored and the window is centred at its own size: on a screen of 1000 x
  // 800 the 200 x 150 window would go to (400, 325).
  struct Case {
    const char* name;
    std::optional<QRect> saved;
    QRect expected;
  } cases[] = {
      {"nothing stored", std::nullopt, start},
      {"x is 0", QRect(0, 50, 300, 200), start},
      {"fits", QRect(100, 120, 300, 200), QRect(100, 120, 300, 200)},
      {"as wide as the screen", QRect(10, 10, screen_.width(), 200),
       QRect((screen_.width() - 200) / 2, (screen_.height() - 150) / 2, 200, 150)},
      {"below the screen", QRect(10, screen_.height(), 100, 100),
       QRect((screen_.width() - 200) / 2, (screen_.height() - 150) / 2, 200, 150)},
  };
  for (const Case& c : cases) {
    // The cases share one settings file, so each needs its own key prefix; otherwise a stored
    // rectangle would leak into the next case.
    QString name = QString("Dialog_") + QString(c.name).replace(' ', '_');
    if (c.saved) store(name, *c.saved);
    QWidget window;
    window.setGeometry(start);
    uiRestoreWindowGeometry(name, &window);
    EXPECT_EQ(window.geometry(), c.expected) << c.name;
  }
  // The entry below is still written through settings_, so a usable rectangle exists and the
  // window stays put just because no settings object is registered.
  uiSetSettings(nullptr);
  store("DialogNone", QRect(100, 120, 300, 200));
  QWidget window;
  window.setGeometry(start);
  uiRestoreWindowGeometry("DialogNone", &window);
  EXPECT_EQ(window.geometry(), start) << "no settings object: nothing happens";
}

TEST_F(WindowGeometry, SaveKeepsTheLastGeometryThatFitted) {
  QWidget window;
  window.setGeometry(50, 60, 320, 240);
  uiSaveWindowGeometry("DialogLogger", &window);
  EXPECT_EQ(stored("DialogLogger"), QRect(50, 60, 320, 240));
  EXPECT_EQ(settings_->value("DialogLogger.width").toInt(), 320);

  // Ten pixels wider than the screen. The save must leave all four values of the earlier record as
  // they were.
  window.setGeometry(0, 0, screen_.width() + 10, 100);
  uiSaveWindowGeometry("DialogLogger", &window);
  EXPECT_EQ(stored("DialogLogger"), QRect(50, 60, 320, 240)) << "a window larger than the screen is not saved";
  uiSaveWindowGeometry("DialogLogger", nullptr);
}

namespace {

// Stands in for the desktop's opener: records every URL it is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // QDesktopServices calls the handler by its name through the meta-object, so this must be a slot
  // of a Q_OBJECT class; the .moc include at the end supplies that meta-object.
  void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

TEST(OpenPath, OpensExistingFilesAndFoldersAsLocalFileUrls) {
  TempDir folder;
  // In a URL '#' starts the fragment and '?' the query, so a path that was parsed as a URL would
  // lose the end of this name.
  std::string file = folder.file("report #1?.txt");
  ASSERT_TRUE(writeTestFile(file, "x"));
  UrlRecorder recorder;
  // From here on file URLs go to the recorder and no real program is started.
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  QtMessageCapture capture;

  uiOpenPath(QString::fromStdString(file));
  uiOpenPath(QString::fromStdString(folder.path()));
  uiOpenPath(QString::fromStdString(folder.file("missing.txt")));
  // Unset before the assertions, since a failing ASSERT leaves the test at once and the recorder
  // is destroyed with it.
  QDesktopServices::unsetUrlHandler("file");

  ASSERT_EQ(recorder.opened.size(), 2);
  EXPECT_EQ(recorder.opened[0].scheme(), "file");
  EXPECT_EQ(recorder.opened[0].toLocalFile().toStdString(), file) << "'#' and '?' are part of the name";
  EXPECT_EQ(recorder.opened[1].toLocalFile().toStdString(), folder.path());
  // The debug line is written for all three paths, the missing one too, although just two were
  // opened.
  EXPECT_EQ(capture.messages(QtDebugMsg),
            QStringList({QString::fromStdString("pathpathpath: " + file),
                         QString::fromStdString("pathpathpath: " + folder.path()),
                         QString::fromStdString("pathpathpath: " + folder.file("missing.txt"))}));
}

TEST(Icons, ApplicationIconsComeFromTheResources) {
  // Ids without a picture of their own still get an icon path: 40, 41 and 1000 all lead to the
  // question mark.
  const struct {
    uint32_t id;
    const char* path;
  } paths[] = {
      {0, ":/images/zqv_splash.png"}, {3, ":/icons/3dsmax_icon"},  {9, ":/images/zqv_splash.png"},
      {24, ":/icons/realflow.png"},   {38, ":/icons/c4d.png"},     {39, ":/icons/unreal.png"},
      {40, ":/icons/question.png"},   {41, ":/icons/question.png"}, {1000, ":/icons/question.png"},
  };
  for (const auto& p : paths) EXPECT_EQ(uiApplicationIconPath(p.id), p.path) << p.id;

  // Room for ids 0 to 40 side by side: id n starts at x = 16 n, so the last one covers 640 to 655.
  QImage strip(16 * 41, 16, QImage::Format_ARGB32);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  for (uint32_t id = 0; id <= 40; ++id) {
    QIcon icon = uiApplicationIcon(id);
    // A path alone proves nothing; a null icon here means the resource is not built into the
    // program.
    ASSERT_FALSE(icon.isNull()) << uiApplicationIconPath(id).toStdString();
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(16, 16)})) << id;
    painter.drawPixmap(static_cast<int>(id) * 16, 0, icon.pixmap(16, 16));
  }
  // Finishes the drawing before the image is read.
  painter.end();
  saveScreenshot(strip.scaled(strip.size() * 2), "strip");

  // The lookup by name ignores case and answers 0 for an unknown name, while the lookup by id
  // returns the table's own spelling.
  EXPECT_EQ(uiApplicationId("autodesk MAYA"), 1u);
  EXPECT_EQ(uiApplicationId("No such application"), 0u);
  EXPECT_EQ(uiApplicationName(1), "Autodesk Maya");
}

TEST(Icons, NodeVendorAndOsIcons) {
  for (uint32_t type = 1; type <= 4; ++type) EXPECT_FALSE(uiPeerTypeIcon(type).isNull()) << type;
  // 0 and 5 lie just outside the valid types 1 to 4 and give a null icon.
  EXPECT_TRUE(uiPeerTypeIcon(0).isNull());
  EXPECT_TRUE(uiPeerTypeIcon(5).isNull());
  for (uint32_t vendor = 1; vendor <= 3; ++vendor) EXPECT_FALSE(uiCloudVendorIcon(vendor).isNull());
  EXPECT_TRUE(uiCloudVendorIcon(4).isNull());

  // Builds a node with the three fields the icon functions need; each is declared before it is
  // set. With a null osName the name stays declared but unset. The caller owns the container and
  // has to free it.
  auto node = [](uint32_t type, uint32_t osCode, const char* osName) {
    HLV_CONTAINER* c = hlvContainerCreate(0x60);
    hlvContainerDeclare(c, RENDER_NODE_TYPE);
    hlvContainerDeclare(c, RENDER_NODE_OS_CODE);
    hlvContainerDeclare(c, RENDER_NODE_OS_NAME);
    hlvContainerSet(c, RENDER_NODE_TYPE, type);
    hlvContainerSet(c, RENDER_NODE_OS_CODE, osCode);
    if (osName) hlvContainerSet(c, RENDER_NODE_OS_NAME, osName);
    return c;
  };
  HLV_CONTAINER* master = node(2, 7, "LINUX");
  // Shares the OS code 7 with master under another name, while the other two nodes have codes of
  // their own, so their answers cannot come from an earlier one.
  HLV_CONTAINER* sameCodeOtherName = node(3, 7, "Windows");
  HLV_CONTAINER* unknownOs = node(9, 8, "Solaris");
  HLV_CONTAINER* noName = node(1, 9, nullptr);

  QIcon typeIcon = uiNodeTypeIcon(master);
  EXPECT_EQ(typeIcon.availableSizes(), QList<QSize>({QSize(16, 16)}));
  EXPECT_EQ(pixels(typeIcon), pixels(uiPeerTypeIcon(2)));
  EXPECT_TRUE(uiNodeTypeIcon(unknownOs).isNull());

  QImage linux = pixels(QIcon(":/icons/linux-icon.png"));
  // The order of these two calls matters: asking for master first ties code 7 to the Linux icon,
  // and the node named Windows then gets it as well.
  EXPECT_EQ(pixels(uiOsIcon(master)), linux);
  EXPECT_EQ(pixels(uiOsIcon(sameCodeOtherName)), linux) << "the first name seen for a code decides";
  EXPECT_TRUE(uiOsIcon(unknownOs).isNull());
  EXPECT_TRUE(uiOsIcon(noName).isNull());
  for (HLV_CONTAINER* c : {master, sameCodeOtherName, unknownOs, noName}) hlvContainerFree(c);
}

TEST(LabelImage, ScalesToTheLabelWidthOrShowsNothing) {
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");

  QLabel label;
  // The label is twice as wide as the picture, so 40 x 20 becomes 80 x 40; the free height up to
  // 60 is not filled, since the proportions are kept.
  label.resize(80, 60);
  uiSetLabelImage(&label, png.constData(), png.size());
  EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(80, 40));
  label.show();
  saveScreenshot(&label);

  QtMessageCapture capture;
  // 12 is the length of the text without its end mark. Bytes that cannot be decoded clear the
  // picture shown before, so the label does not keep a stale one.
  uiSetLabelImage(&label, "not an image", 12);
  EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull());
  EXPECT_EQ(capture.messages(QtWarningMsg), QStringList({"ERROR"}));
}

#include "common_test.moc"
