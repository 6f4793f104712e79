// Window geometry written in twips, turned into pixels at 15 twips per pixel.
#pragma once

#include <QFont>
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
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(9);
  return font;
}

}  // namespace vivivav
