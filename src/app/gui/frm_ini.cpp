/*
 * Lays out a window from twip coordinates and carries values between its controls and the Settings
 * inside the Session it was given. The constructor makes the controls, connects the two buttons
 * and ends with Load, which reads memory and not the file. Save goes the other way: it parses both
 * numbers, changes the session, then passes the same Settings to SaveSettings. The session is held
 * by reference, so it must outlive the window.
 */
#include "app/gui/frm_ini.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "app/gui/twips.h"
#include "app/settings.h"
#include "core/common.h"

namespace vivivav {

namespace {

template <typename W>
W* Place(W* widget, const char* name, QRect where) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(where);
  return widget;
}

QComboBox* List(QWidget* parent, const char* name, QRect where) {
  auto* list = Place(new QComboBox(parent), name, where);
  list->setEditable(false);
  return list;
}

// A label keeps its place; where the font in use is wider than the one it was laid out for, it
// widens up to the controls beside it and then wraps downwards, so that no text is cut.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, QRect where) {
  auto* label = Place(new QLabel(text, parent), name, where);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The controls begin at 1380 twips, pixel 92, so a label at left 0 has 91 pixels. A text 85 wide
  // in an 81 pixel label gets 87; one 100 wide gets 91 and wraps, and heightForWidth counts the
  // extra line because wrapping is already on.
  const int room = Px(1380) - where.left() - 1;
  int width = std::min(room, std::max(where.width(), QFontMetrics(label->font()).horizontalAdvance(text) + 2));
  label->resize(width, std::max(where.height(), label->heightForWidth(width)));
  return label;
}

// An item position 0 or 1 selects it; anything else has no item and selects nothing.
void SelectPosition(QComboBox* list, int position) {
  list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

// The file being edited, in the free room left of the buttons: shortened in the middle where it
// is too long, whole in its tool tip.
QLabel* PathCaption(QWidget* parent, const QString& path, QRect where) {
  auto* label = Place(new QLabel(parent), "lblPath", where);
  label->setText(QFontMetrics(label->font()).elidedText(path, Qt::ElideMiddle, where.width()));
  label->setToolTip(path);
  label->setAccessibleName(path);
  return label;
}

// Gives UTF-8, which QString::fromStdString in Load turns back into the same text.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

frmINI::frmINI(Session& session, SettingsLocation location, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), location_(std::move(location)) {
  setObjectName(QStringLiteral("frmINI"));
  setWindowTitle(QStringLiteral("設定ファイル"));
  resize(Px(4680), Px(3195));
  // Must come before the children: Caption and PathCaption measure with the font that a label
  // inherits from this window.
  setFont(WindowFont());

  // The controls are made from top to bottom, because Qt takes the order of creation as the tab
  // order.
  cmbInclude = List(this, "cmbInclude", TwipRect(1380, 60, 2295, 300));
  txtCompileTrack = Place(new QLineEdit(this), "txtCompileTrack", TwipRect(1380, 360, 3255, 300));
  Label5 = Caption(this, "Label5", QStringLiteral("処理対象トラック"), TwipRect(0, 420, 1335, 255));
  cmbSeparate = List(this, "cmbSeparate", TwipRect(1380, 660, 2295, 300));
  txtMeas = Place(new QLineEdit(this), "txtMeas", TwipRect(1380, 960, 1575, 300));
  Label1 = Caption(this, "Label1", QStringLiteral("区切り小節数"), TwipRect(0, 1020, 1215, 195));
  txtLine = Place(new QLineEdit(this), "txtLine", TwipRect(1380, 1260, 1575, 300));
  Label2 = Caption(this, "Label2", QStringLiteral("何行ごとに次のトラックに行く？"), TwipRect(0, 1320, 1215, 435));
  cmbDelay = List(this, "cmbDelay", TwipRect(1380, 1920, 2535, 300));
  Label3 = Caption(this, "Label3", QStringLiteral("ディレイ処理"), TwipRect(0, 1920, 1215, 315));
  txtFilePath = Place(new QLineEdit(this), "txtFilePath", TwipRect(1380, 2340, 2295, 300));
  Label4 = Caption(this, "Label4", QStringLiteral("デバッグファイル"), TwipRect(0, 2400, 1335, 255));
  cmdUPD = Place(new QPushButton(QStringLiteral("更新"), this), "cmdUPD", TwipRect(2760, 2760, 855, 315));
  cmdClose = Place(new QPushButton(QStringLiteral("閉じる"), this), "cmdClose", TwipRect(3660, 2760, 915, 315));
  lblPath = PathCaption(this, QString::fromStdString(location_.path), TwipRect(60, 2790, 2640, 255));

  // The result of Save is dropped: the window stays open either way, and cmdClose closes it
  // without saving.
  connect(cmdUPD, &QPushButton::clicked, this, [this] { Save(); });
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
  Load();
}

void frmINI::Load() {
  // Each list is emptied first, so that a second Load does not add its items twice.
  cmbDelay->clear();
  // An item's position is the value that Save stores, equal to the digit its text starts with, so
  // the items must keep their order.
  cmbDelay->addItems({QStringLiteral("0:ディレイ処理をしない"), QStringLiteral("1:ディレイ処理をする")});
  cmbSeparate->clear();
  cmbSeparate->addItems({QStringLiteral("0:1行1トラック"), QStringLiteral("1:小節単位で分割")});
  cmbInclude->clear();
  cmbInclude->addItems({QStringLiteral("0:#INCLUDEを展開しない"), QStringLiteral("1:#INCLUDEを展開する")});

  const Settings& s = session_.settings;
  SelectPosition(cmbDelay, s.Delay);
  SelectPosition(cmbInclude, s.Include);
  // Unlike the other two lists, any value but 0 selects the second item: a Separate of 2 shows as
  // 1, and Save then stores 1.
  cmbSeparate->setCurrentIndex(s.Separate != 0 ? 1 : 0);
  txtMeas->setText(QString::fromStdString(Dec(s.iMeas)));
  txtLine->setText(QString::fromStdString(Dec(s.iLine)));
  txtFilePath->setText(QString::fromStdString(s.AnalysisFile));
  txtCompileTrack->setText(QString::fromStdString(s.CompileTrack));
}

bool frmINI::Save() {
  // A number outside 16 bits is refused before anything changes, so memory and file stay alike.
  std::optional<int16_t> iMeas = TryRoundToInt16(LeadingNumber(Text(txtMeas)));
  std::optional<int16_t> iLine = TryRoundToInt16(LeadingNumber(Text(txtLine)));
  if (!iMeas || !iLine) {
    // When both numbers are out of range, the box quotes txtMeas, since iMeas is looked at first.
    showWarning(this, QStringLiteral("数値が範囲外です: ") + (iMeas ? txtLine : txtMeas)->text());
    return false;
  }
  Settings& s = session_.settings;
  s.Delay = static_cast<int16_t>(cmbDelay->currentIndex());
  s.iMeas = *iMeas;
  s.iLine = *iLine;
  s.Separate = static_cast<int16_t>(cmbSeparate->currentIndex());
  s.AnalysisFile = Text(txtFilePath);
  s.CompileTrack = Text(txtCompileTrack);
  s.Include = static_cast<int16_t>(cmbInclude->currentIndex());

  std::string error;
  // The session already holds the new values here and keeps them when the write fails; the box
  // then shows the reason from error.
  if (!SaveSettings(s, location_, error)) {
    showWarning(this, QStringLiteral("設定ファイルに書き込めません: ") + QString::fromStdString(error));
    return false;
  }
  return true;
}

}  // namespace vivivav
