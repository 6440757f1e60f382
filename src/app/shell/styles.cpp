#include "app/shell/styles.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

// A style that shows tool tips sooner than the toolkit's default and keeps
// them up for a fixed time.
class ToolTipStyle : public QProxyStyle {
 public:
  ToolTipStyle(QStyle* base, QString name) : QProxyStyle(base), name_(std::move(name)) {}

  const QString& Name() const { return name_; }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kToolTipWakeUpDelay;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  // Every widget passes here when it is first shown and after a style
  // change, also those of windows created later.
  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (widget->toolTipDuration() < 0) widget->setToolTipDuration(kToolTipDuration);
  }
  using QProxyStyle::polish;

 private:
  QString name_;
};

struct PaletteColours {
  const char* name;
  QRgb window, windowText, base, alternateBase, text, button, buttonText, highlight,
      highlightedText, toolTipBase, toolTipText, link, disabledText;
};

// The program's own styles: palettes on Fusion.
constexpr std::array kOwnStyles = {
    PaletteColours{"Fusion Light", 0xf0f0f0, 0x000000, 0xffffff, 0xf5f5f5, 0x000000, 0xe8e8e8,
                   0x000000, 0x3a78c4, 0xffffff, 0xffffdc, 0x000000, 0x0b57d0, 0x8c8c8c},
    PaletteColours{"Fusion Dark", 0x353535, 0xf0f0f0, 0x252525, 0x303030, 0xf0f0f0, 0x404040,
                   0xf0f0f0, 0x2a82da, 0xffffff, 0x202020, 0xf0f0f0, 0x5aa9ff, 0x7f7f7f},
    PaletteColours{"Slate", 0x46505a, 0xe6eaee, 0x353d45, 0x3e4750, 0xe6eaee, 0x525d68,
                   0xe6eaee, 0x6c8ebf, 0xffffff, 0x2b3238, 0xe6eaee, 0x9cc3ff, 0x8a949e},
    PaletteColours{"Sky", 0xdcebf7, 0x0b2540, 0xffffff, 0xeef6fc, 0x0b2540, 0xc9e0f4,
                   0x0b2540, 0x2f7fd1, 0xffffff, 0xf4fbff, 0x0b2540, 0x0a5cb0, 0x8aa2b8},
    PaletteColours{"Lavender", 0xece6f5, 0x2b2140, 0xfaf8fd, 0xf2eef9, 0x2b2140, 0xdfd4f0,
                   0x2b2140, 0x7b5cb8, 0xffffff, 0xfbf9ff, 0x2b2140, 0x5b3aa0, 0x9a90ab},
};

QPalette PaletteOf(const PaletteColours& c) {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(c.window));
  palette.setColor(QPalette::WindowText, QColor(c.windowText));
  palette.setColor(QPalette::Base, QColor(c.base));
  palette.setColor(QPalette::AlternateBase, QColor(c.alternateBase));
  palette.setColor(QPalette::Text, QColor(c.text));
  palette.setColor(QPalette::Button, QColor(c.button));
  palette.setColor(QPalette::ButtonText, QColor(c.buttonText));
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Highlight, QColor(c.highlight));
  palette.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
  palette.setColor(QPalette::ToolTipBase, QColor(c.toolTipBase));
  palette.setColor(QPalette::ToolTipText, QColor(c.toolTipText));
  palette.setColor(QPalette::Link, QColor(c.link));
  palette.setColor(QPalette::PlaceholderText, QColor(c.disabledText));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(c.disabledText));
  return palette;
}

const PaletteColours* OwnStyle(const QString& name) {
  const auto found = std::find_if(kOwnStyles.begin(), kOwnStyles.end(),
                                  [&](const PaletteColours& c) { return name == c.name; });
  return found == kOwnStyles.end() ? nullptr : &*found;
}

void ApplyToolTipFont() {
  QFont font;
  // Where "Consolas" is not installed the font matcher takes the system's
  // monospace font.
  font.setFamilies({"Consolas", "monospace"});
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(11);
  QToolTip::setFont(font);
  // The tool tip takes the colours of the style's palette; set role by role,
  // they win over the desktop theme's own tool-tip palette.
  const QPalette style = QApplication::palette();
  QPalette tip;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    tip.setColor(group, QPalette::ToolTipBase, style.color(group, QPalette::ToolTipBase));
    tip.setColor(group, QPalette::ToolTipText, style.color(group, QPalette::ToolTipText));
    tip.setColor(group, QPalette::Window, style.color(group, QPalette::ToolTipBase));
    tip.setColor(group, QPalette::WindowText, style.color(group, QPalette::ToolTipText));
  }
  QToolTip::setPalette(tip);
}

void InstallStyle(const QString& baseKey, const QString& name) {
  QStyle* base = QStyleFactory::create(baseKey);
  if (!base) return;
  QApplication::setStyle(new ToolTipStyle(base, name));
}

}  // namespace

QStringList StyleNames() {
  QStringList names = QStyleFactory::keys();
  for (const PaletteColours& own : kOwnStyles) names << own.name;
  return names;
}

bool ApplyStyle(const QString& name) {
  const PaletteColours* own = OwnStyle(name);
  const QString baseKey = own ? QStringLiteral("Fusion") : name;
  if (!own && !QStyleFactory::keys().contains(baseKey)) return false;
  InstallStyle(baseKey, name);
  // A palette without roles of its own stands for the system's palette, so
  // a plain style drops the colours of a palette style chosen before.
  QApplication::setPalette(own ? PaletteOf(*own) : QPalette());
  ApplyToolTipFont();
  return true;
}

QString ActiveStyleName() {
  const QStyle* style = QApplication::style();
  if (const auto* tipStyle = dynamic_cast<const ToolTipStyle*>(style)) return tipStyle->Name();
  const QString name = style->name();
  for (const QString& key : QStyleFactory::keys())
    if (key.compare(name, Qt::CaseInsensitive) == 0) return key;
  return name;
}

void ApplyToolTipLook() {
  if (!dynamic_cast<const ToolTipStyle*>(QApplication::style())) {
    const QString name = ActiveStyleName();
    InstallStyle(name, name);
  }
  ApplyToolTipFont();
}
