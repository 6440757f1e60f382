#pragma once

#include <QPointF>
#include <QPointer>
#include <QVector>
#include <functional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "imaging/pixel_buffer.h"
#include "imaging/stroke_gesture.h"

class QMouseEvent;

// The whole-image commands: turns and flips of the main image with its mask
// and of the crop pane (from the menus and from mouse strokes drawn with the
// left button while Alt is held), grey, invert, difference, gamma,
// black-and-white, pixel arithmetic between the main image and the crop
// pane, the merge of the marks, blank images of preset sizes, rolling, and
// the small tools of the MISC menu.
class ImageCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit ImageCommands(Workspace& workspace);

  // ---- main image and mask
  void Action_rotate_R_90Execute();
  void Action_Rotate_L_90Execute();
  void Action_Flip_HExecute();
  void Action_Flip_vExecute();
  void image1toGrayScale1Click();
  void invertimage11Click();
  void Action_Reverse_colorExecute();
  // Gamma = tag / 10 on the main image (tags 8, 10, 12).
  void gammaimage_XX_Click(int tag);
  void Gamma05toimage21Click();
  void balckwhite1Click();
  void blackwhiteimage11901Click();
  void CalcimagesImage1snipview1Click();
  void CalcimagesImage1snipview2Click();
  void CalcimagesImage1snipview3Click();
  void CalcimagesImage1snipview4Click();
  void CalcimagesImage1snipview5Click();
  void CalcimagesImage1xorsnipview1Click();
  void Action_merge_image1and2Execute();
  // A blank white main image of the size the entry's caption names.
  void Action_Image_size_colorExecute(const QString& caption);
  void cleanimage11Click();
  void RollingDEG1Click();
  void RollingN45deg1Click();

  // ---- crop pane
  void roteate901Click();
  void Rotate1801Click();
  void Rotate270Right901Click();
  void flipVertical1Click();
  void flip_horizontalClick();
  void snipviewtoGrayScale1Click();

  // ---- MISC
  void hextofloat1Click();
  void hex0x41F3D968tofloat1Click();
  void multiarraysortingtest1Click();
  void Action_draw_text_on_desktopExecute();
  void test2Click();

  // A stroke recognised on |sender|: the mask pane Image2, the crop pane
  // Snipview, or the scroll box around either.
  void ScrollBox_Gesture(QObject* sender, StrokeGesture gesture);

  // ---- state
  // The random numbers (0..1) of the sort demonstration; tests script them.
  std::function<double()> Random;
  // The keys held with the left button to draw a stroke gesture on a pane
  // (Ctrl; "Modifier" in the settings section "Mouse gestures"). Window
  // managers keep Alt + drag for moving windows, so it is not the default.
  Qt::KeyboardModifiers GestureModifiers = Qt::ControlModifier;
  // How long the desktop drawing stays.
  int DesktopTextMilliseconds = 5000;
  QPointer<QWidget> DesktopText;  // the desktop drawing while it shows

  // The entries of "Create a  Image Size".
  static const QStringList kImageSizeEntries;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<MenuCommand> MenuTable();
  void TurnMainAndMask(void (*turn)(PixelBuffer&));
  void TurnCropPane(void (*turn)(PixelBuffer&), bool fit);
  void BlackWhite(int threshold);
  void Calc(QChar op);
  void Roll(float degrees);
  // Collects a stroke on |target|; true when the event belongs to one.
  bool StrokeMouse(QObject* target, const QMouseEvent& event);
  void ReadGestureModifiers();
  void DescribeGestures();
  void FinishStroke();

  QObject* strokeTarget_ = nullptr;  // where the stroke began, null when none
  QVector<QPointF> stroke_;          // screen positions in the order drawn
  bool strokeSpoilt_ = false;        // the right button went down meanwhile
};
