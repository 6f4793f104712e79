// Window geometry written in twips, turned into pixels at 15 twips per pixel.
#pragma once

#include <QFont>
#include <QFontInfo>
#include <QRect>
#include <QStringList>

namespace vivivav {

inline constexpr int kTwipsPerPixel = 15;

inline int Px(int twips) { return twips / kTwipsPerPixel; }

inline QRect TwipRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

// "ＭＳ ゴシック" 9 point where it is installed; otherwise a Japanese font of the same kind.
inline QFont ConsoleFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                    QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(9);
  return font;
}

// The windows' own text: "MS UI Gothic" 9 point where it is installed; otherwise a Japanese font a
// pixel smaller, since the common replacements set kana wider and the labels were measured for it.
inline QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
  font.setPointSize(9);
  if (QFontInfo(font).family() != QStringLiteral("MS UI Gothic")) font.setPixelSize(11);
  return font;
}

}  // namespace vivivav
