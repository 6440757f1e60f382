#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "regions/blemish.h"

class QLabel;
class QPushButton;
class QSlider;

// The blemish commands on an evenly lit target (symmetry scan, band-pass
// view with its track bar, block-step, smoothing and colour-variation
// tests) and the centre-weight commands that find a lit disc.
class BlemishCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit BlemishCommands(Workspace& workspace);

  void BlemishProcess1Click();
  void Blemishtest2Click();
  void Blemishtest1Click();
  void blemishtestorgsmooth51Click();
  void blemishtestorgsmooth1Click();
  void blemishtestorgsmooth2Click();
  void Colorvariation1Click();
  void Button_BlemishClick();
  void Button_BlemishExit();
  void TrackBar1Change();
  void TrackBar1KeyUp(int key);

  void Centerweightoffset1Click();
  void centerweightposition1Click();
  void Centerweightoffsel_rangeClick();
  void testcenterweight1Click();

  // The band of the band-pass view: the track bar's selection.
  const BandSelection& Selection() const { return selection_; }

  // ---- controls (designer names)
  QSlider* TrackBar1 = nullptr;  // 0..255; its selection is Selection()
  QLabel* Label3 = nullptr;
  QPushButton* Button_Blemish = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<MenuCommand> MenuTable();
  void BuildControls();
  // The band-pass view of the crop pane on a blank mask.
  void ShowBandPass();
  void BlockStep(int lo);
  void SmoothingTest(int passes);
  void MarkCentre(int threshold);

  BandSelection selection_{40, 50, 60};
};
