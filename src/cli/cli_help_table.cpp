/*
 * Builds the help of every snipview-cli command as plain data: each group function returns a list
 * of CliCommandHelp aggregates written in field order (name, details, options, failure, example,
 * firstWords), and trailing fields left out take their defaults. CliHelpTable joins the groups, in
 * a fixed order, into one table the first time it is called and hands out that same table
 * afterwards. The shared texts kRange and kImageFailure keep repeated wording identical between
 * commands. No function here reads state other than these two constants, so the groups can be
 * built in any order.
 */
#include "cli/cli_help.h"

// The help of every command: one entry per command of the command table,
// each option of the command with its default. A command without an entry
// here fails the tests.

namespace {

// The value name shown for --range: the least and greatest value of red, then of green, then of
// blue. The default "150,255,150,255,150,255" reads as R0=150, R1=255, G0=150, G1=255, B0=150,
// B1=255.
const QString kRange = "R0,R1,G0,G1,B0,B1";
// The failure text of every command whose only way to exit 1 is making or writing OUT; sharing it
// keeps those entries worded alike.
const QString kImageFailure = "the picture could not be made or OUT could not be written";

// Entries with five fields leave firstWords empty, so only rotate and flip offer fixed words for
// their first argument here. gamma, threshold and roll take a number first and list none. An empty
// failure ("" for info, size-name and the hex commands) marks a command that never exits 1.
// combine's firstWords holds only the word spellings of OP; the symbol spellings named in its
// details are not among them.
std::vector<CliCommandHelp> ImagingHelp() {
  return {
      {"info", "Loads IMAGE as the window does (converted to 24 bits a pixel) and prints its size line.", {}, "",
       "info resources/sample.png"},
      {"rotate", "Turns IN a quarter turn left or right, or a half turn, and writes OUT in the format its extension "
                 "names.", {}, kImageFailure, "rotate left resources/sample.png turned.png", {"left", "right", "180"}},
      {"flip", "Turns IN upside down (rows) or mirrors it left to right (columns) and writes OUT.", {}, kImageFailure,
       "flip rows resources/sample.png flipped.png", {"rows", "columns"}},
      {"grey", "Writes IN in grey to OUT and prints the grey range and the time it took.", {}, kImageFailure,
       "grey resources/sample.png grey.png"},
      {"invert", "Writes the negative of IN to OUT.", {}, kImageFailure, "invert resources/sample.png negative.png"},
      {"gamma", "Writes IN through the gamma curve G (above 0; below 1 darker, above 1 lighter) to OUT.", {},
       kImageFailure, "gamma 0.8 resources/sample.png darker.png"},
      {"threshold", "Writes a black and white picture to OUT: white where the grey value of IN exceeds T (0 to 255).",
       {}, kImageFailure, "threshold 128 resources/sample.png bw.png"},
      {"combine", "Combines A and B channel by channel and writes OUT; OP is * or mul, - or diff, + or add, x or xor, "
                  "> or max, < or min. Both pictures must have the same size.",
       {}, "the pictures differ in size, or OUT could not be written", "combine max resources/sample.png "
       "resources/sample.png brightest.png", {"mul", "diff", "add", "xor", "max", "min"}},
      {"difference", "Writes |A - B| to OUT, stretched to the full range, and prints the range found.", {},
       "the pictures differ in size, or OUT could not be written",
       "difference resources/sample.png resources/sample.png diff.png"},
      {"roll", "Turns every row of IN right by DEGREES of a 360-degree panorama and writes OUT.", {}, kImageFailure,
       "roll 90 resources/sample.png rolled.png"},
      {"size-name", "Prints the image size (\"W H\") that a preset name (such as A4 or FHD) or \"WxH\" gives.",
       {{"--dpi", "D", "the resolution of paper sizes in dots per inch", "600"}}, "", "size-name A4 --dpi 300"},
      {"hex-to-float", "Reads eight hex digits as the bits of a single-precision number and prints it.", {}, "",
       "hex-to-float 3F800000"},
      {"float-to-hex", "Prints the bits of the single-precision number F as eight hex digits.", {}, "",
       "float-to-hex 1.5"},
  };
}

// None of these commands has options of its own (every options list is {}); snr and snr-absdev
// show --crop in their examples, which is one of the options every command takes. lab, lab-to-rgb
// and deltae have an empty failure, so they are listed as never exiting 1.
std::vector<CliCommandHelp> ColourHelp() {
  return {
      {"lab", "Converts an 8-bit sRGB colour to CIE L*a*b* (D65) and prints the window's line.", {}, "",
       "lab 255 128 0"},
      {"lab-to-rgb", "Converts a CIE L*a*b* colour to 8-bit sRGB and prints the window's two lines.", {}, "",
       "lab-to-rgb 50 20 -30"},
      {"deltae", "Prints Delta E00, Delta E94 (the first colour is the reference) and Delta C00 of two L*a*b* "
                 "colours.", {}, "", "deltae 50 2.6772 -79.7751 50 0 -82.7485"},
      {"snr", "Measures the crop area (--crop; the whole image without it) as the window's SNR button does.", {},
       "the patch has no pixels to measure", "snr --crop 100,100,50,50 resources/sample.png"},
      {"snr-absdev", "As snr, with the absolute deviation in place of the standard deviation.", {},
       "the patch has no pixels to measure", "snr-absdev --crop 100,100,50,50 resources/sample.png"},
  };
}

// An option is written as {name, value name, text, default}. A value name with bars, as esfr's
// "luma|r|g|b", lists the accepted words, and the default ("luma") is one of them. The --bitmaps
// default "none written" is a description for the reader, not a value to type.
std::vector<CliCommandHelp> SharpnessHelp() {
  return {
      {"sfr", "Finds the slanted edge in the crop area and prints the 10-90 % rise and its slope.", {},
       "no usable edge in the crop area (the reason is printed)", "sfr --crop 409,327,83,195 resources/sample.png"},
      {"esfr", "Measures the slanted-edge SFR of ISO 12233 in the crop area: MTF50, MTF30 and MTF10 in cycles per "
               "pixel and LW/PH, the SFR at Nyquist, the edge angle and the 10-90 % rise. --json adds the curve and "
               "the ESF.",
       {{"--channel", "luma|r|g|b", "the channel measured (luma: 0.299 R + 0.587 G + 0.114 B)", "luma"}},
       "no single edge, an edge too close to an axis, or fewer than 20 rows along it (the reason is printed)",
       "esfr --crop 409,327,83,195 resources/sample.png"},
      {"sfr-box-center", "Finds the box of slanted edges in the crop area and prints its centre.", {},
       "no box of edges found", "sfr-box-center resources/sample.png"},
      {"iden-mark", "Moves the crop area onto the nearby neutral window with the most structure and prints where.",
       {}, "no such window near the crop area", "iden-mark --crop 400,300,100,100 resources/sample.png"},
      {"peak-edges", "Counts the pixels of the whole image whose step to a neighbour exceeds the thresholds.",
       {{"--threshold", "R,G,B", "the smallest step of each channel, 0 to 255", "20,20,20"}}, "",
       "peak-edges --threshold 30,30,30 resources/sample.png"},
      {"chromatic-aberration", "Measures how far the red, green and blue edges in the crop area lie from the "
                               "full-colour edge.",
       {{"--bitmaps", "FOLDER", "write the turned region and the three channel images there as old.bmp, R.bmp, "
                                "G.bmp and B.bmp, as the window does in its working directory", "none written"}},
       "no usable edge in one of the channels",
       "chromatic-aberration --crop 409,327,83,195 resources/sample.png"},
  };
}

// An empty value name and an empty default, as for --script1, mark a switch that takes no
// argument; --no-save, --trim, --sorted, --avg and the other switches of the table use the same
// form.
std::vector<CliCommandHelp> MtfHelp() {
  return {
      {"mtf", "Measures MTF50, MTF30 and MTF10 of the slanted edge in the crop area as the window's MTF button does: "
              "the edge is fitted in C++, the curve fit and the Fourier transform run in the embedded Python "
              "(/usr/bin/python3 with numpy, scipy and scikit-learn). --json adds the 221 points of the curve.",
       {{"--script1", "", "print the first generated Python script instead of the lines", ""}},
       "no usable edge, or the Python step failed (its message is printed)",
       "mtf --crop 409,327,83,195 resources/sample.png"},
  };
}

// draw-reference's example quotes its section because the default section name "color checker0"
// holds a space, and an unquoted name would split into two arguments.
std::vector<CliCommandHelp> ColourChartHelp() {
  return {
      {"colorchecker", "Measures a 24-patch ColorChecker chart that fills the image (or the --crop rectangle) "
                       "against the reference of the settings and prints Delta E00 and C00 of every patch and their "
                       "averages; writes the result file IMAGE.inf.",
       {{"--no-save", "", "write no result file", ""},
        {"--trim", "", "first trim the image to the chart's dark frame, as Ctrl+F1 does", ""}},
       "a patch without a valid reference or pixels, or a result file that cannot be written",
       "colorchecker --crop 600,180,639,431 --no-save resources/sample.png"},
      {"chart-bounds", "Finds the dark frame of a chart in the image and prints its \"position:[...]\" line.", {}, "",
       "chart-bounds resources/sample.png"},
      {"draw-reference", "Paints the reference colours of a chart section of the settings as a WIDTH x HEIGHT chart "
                         "into OUT.",
       {{"--section", "NAME", "the section of the settings file", "color checker0"}},
       "the section's layout or colours cannot be drawn, or OUT could not be written",
       "draw-reference --section \"color checker0\" 600 400 reference.png"},
      {"inf-stats", "Statistics of colour spread and SNR over the result files of several captures.",
       {{"--out", "FILE", "also write the analysis file", "none"}}, "a result file lacks the values needed",
       "inf-stats --out analysis.txt shot1.png.inf shot2.png.inf"},
      {"job", "Runs the reference comparison job of JOB.ini; OUT receives the reference with the DUT image and its "
              "values drawn over it.", {}, "the job has no result (the reason is printed)", "job job.ini result.png"},
  };
}

// The five options are built once so that group and polygons show the same wording. group copies
// range's name, value name and text but gives it its own default, because weighted and square seed
// the range from the image. "none, required" as a default marks an option that must be given.
std::vector<CliCommandHelp> RegionsHelp() {
  const HelpOption range{"--range", kRange, "the colour range of the grouped pixels", "150,255,150,255,150,255"};
  const HelpOption distance{"--distance", "D", "the join distance in pixels, 1 to 255", "12"};
  const HelpOption wx{"--wx", "X", "the weight of x in the order of the regions, 1 to 255", "4"};
  const HelpOption wy{"--wy", "Y", "the weight of y in the order of the regions, 1 to 255", "1"};
  const HelpOption area{"--area", "A", "a region keeps more in-range pixels than A, 1 to 50000", "22"};
  return {
      {"group", "Groups the pixels of the image in a colour range as the grouping window does; METHOD white uses the "
                "fixed white range, centroid the given one, weighted and square a range seeded from the image "
                "unless --range.",
       {{"--method", "white|centroid|weighted|square", "the grouping of the window's menu", "none, required"},
        {range.name, range.value, range.text, "150,255,150,255,150,255 (weighted, square: seeded from the image)"},
        distance, wx, wy, area,
        {"--sorted", "", "white: sort the groups", ""}},
       "", "group --method square resources/sample.png"},
      {"color-range", "Prints the colour range of the crop area: the minimum and maximum of each channel, or the "
                      "mean +/- K standard deviations.",
       {{"--sigma", "K", "0 to 5; 0 gives the minimum and maximum", "0"}}, "the crop area is too small for --sigma",
       "color-range --crop 100,100,50,50 --sigma 2 resources/sample.png"},
      {"convolve", "Filters IMAGE with one of the mask menu's 3x3 filters and writes OUT. NAME: edge-updown, "
                   "edge-xy, edge-two, smooth-0.6, sharpen-1.4, smooth-8-20, smooth-8-20x3, smooth-2-8.8x3, "
                   "smooth-1-9x3.",
       {{"--mask", "NAME", "the filter", "none, required"},
        {"--passes", "N", "apply the filter list N times, 1 to 100", "1"}},
       kImageFailure, "convolve --mask sharpen-1.4 resources/sample.png sharper.png"},
      {"blemish", "The blemish tests: symmetry scans the crop area (OUT: the stretched difference), bandpass LO:HI "
                  "shows the band-pass view (OUT: the marks on the image), blockstep LO finds 2x2 blocks stepping "
                  "above LO (OUT: the grey image tested).",
       {{"--band", "LO:HI", "symmetry: the band of the scan in percent", "40:60"}},
       "the test found no result (its line says why)", "blemish symmetry --crop 400,300,200,200 resources/sample.png",
       {"symmetry", "bandpass", "blockstep"}},
      {"center-weight", "Prints the centre of weight of the pixels at or above the thresholds, their area and the "
                        "offset from the image centre.",
       {{"--threshold", "R,G,B", "the least value of each channel, 0 to 255", "60,60,60"}},
       "no pixel reaches the thresholds (\"cant't find center\")", "center-weight resources/sample.png"},
      {"polygons", "Polygon grouping: grows the in-range pixels into a mask, traces and simplifies the outlines and "
                   "prints the regions in order; --json adds the polygons and the table.",
       {range, distance, {"--shift", "S", "the allowed shift of \"Simplify Polygon\", 0 to 100", "2"}, area, wx, wy,
        {"--save-inf", "", "write the result file snipview.inf and its JSON copy", ""},
        {"--save-images", "", "also write the image of every region", ""},
        {"--out", "FOLDER", "the folder of the files written", "output beside the program"}},
       "a result file or region image could not be written", "polygons --range 150,255,150,255,150,255 resources/sample.png"},
  };
}

// points takes its kind first, so firstWords lists the six kinds. The example gives --frame
// because circle needs the frame and names no IMAGE to take it from.
std::vector<CliCommandHelp> GeometryHelp() {
  return {
      {"points", "The lines of a point-list measurement, as pressing P in the window gives them: length (two points), "
                 "circle (three), cross (four), smia (SMIA TV distortion), regression and polyline. circle and "
                 "regression need the frame: IMAGE or --frame.",
       {{"--frame", "W,H", "the size of the frame the points lie on", "the size of IMAGE"}},
       "the points give no result (too few, or on one line)",
       "points circle \"2614,1774 1226,1774 1226,386\" --frame 3840,2160",
       {"length", "circle", "cross", "smia", "regression", "polyline"}},
      {"polygon-crop", "Cuts the polygon out of IMAGE and writes OUT (trimmed to the polygon's box with --trim).",
       {{"--points", "\"[(x,y),...]\"", "the corners of the polygon", "none, required"},
        {"--trim", "", "trim OUT to the polygon's box", ""}},
       "the polygon holds no pixel of the image, or OUT could not be written",
       "polygon-crop --trim --points \"[(600,180),(1240,180),(920,610)]\" resources/sample.png cut.png"},
  };
}

// --worker carries a fifth field, true, which no other option in the table sets. Defaults such as
// "one per core", "standard output" and "the whole plan" describe what happens without the option
// rather than giving a literal value.
std::vector<CliCommandHelp> BatchHelp() {
  return {
      {"batch", "Measures every image x region x measurement of the JSON plan PLAN (images and globs relative to "
                "its folder; regions as \"crop\" or \"fraction\"; measurements sfr, mtf, esfr, snr, snr-absdev, "
                "colorchecker, flatfield) and writes one record per item; a summary per region and measurement goes to stderr.",
       {{"--jobs", "N", "the number of worker processes, 1 to 256", "one per core"},
        {"--out", "FILE", "the file of the records", "standard output"},
        {"--format", "jsonl|csv", "the form of the records", "jsonl"},
        {"--summary", "FILE", "the file of the summary", "standard error"},
        {"--no-curves", "", "leave the curves (ESF, MTF and e-SFR points) out of the records", "curves included"},
        {"--shard", "K/N|auto", "measure only the K-th of N shards of the image list; auto takes K and N from "
                                "SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT (SLURM_ARRAY_TASK_MIN), or from "
                                "JOB_COMPLETION_INDEX with --shards", "the whole plan"},
        {"--shards", "N", "with --shard auto: the number of shards of a Kubernetes Indexed Job", ""},
        {"--resume", "", "skip the items already recorded in the JSON Lines --out file and append the rest", "a new "
                         "file"},
        {"--worker", "", "serve as a worker of the batch", "", true}},
       "an item failed (the others still ran)",
       "batch plan.json --jobs 2 --out results.jsonl"},
      {"batch-merge", "Joins the JSON Lines or CSV outputs of a batch's shards, given in shard order, into OUT and "
                      "writes the summary per region and measurement as an unsharded run does.",
       {{"--summary", "FILE", "the file of the summary", "standard error"}},
       "a part is missing or damaged (it is named; nothing is written)",
       "batch-merge results.jsonl shard-1.jsonl shard-2.jsonl shard-3.jsonl"},
  };
}

// pipe and camera both take a fixed word first (the request, or list and snap), so both fill
// firstWords; camera's options name in their text the subcommand each applies to.
std::vector<CliCommandHelp> CameraHelp() {
  return {
      {"pipe", "Sends one request to the webcam application over its local socket and prints its reply (batch, "
               "save, resolution WxH or copy).",
       {{"--pipe", "NAME", "the name of the socket", "CameraControl_IPC_Server"}},
       "no reply, or a reply whose Status is not OK", "pipe resolution 1920x1080",
       {"batch", "save", "resolution", "copy"}},
      {"camera", "list prints the video devices and their formats as the camera window lists them; snap OUT writes "
                 "one upright frame of a device.",
       {{"--device", "N", "snap: the device's number in the list", "0"},
        {"--format", "WxH[@FOURCC]", "snap: the format to capture", "the device's first format"},
        {"--source", "ELEMENT", "a GStreamer source that stands in for the cameras", "the real cameras"}},
       "no device (list), or no frame could be taken (snap)",
       "camera snap --source \"videotestsrc is-live=true\" frame.png", {"list", "snap"}},
  };
}

// The example names a folder on another host; the default of --base is read from the settings
// section [Update] when the option is absent.
std::vector<CliCommandHelp> UpdateHelp() {
  return {
      {"update-check", "Checks the update folder for a newer version and prints what the About box shows.",
       {{"--base", "URL", "the folder that holds index.json", "from web_folder of section [Update] of the settings"}},
       "no update folder configured, or the index could not be read", "update-check --base http://nas/snipview/"},
  };
}

// One default text can cover several patterns: --center gives iden1 400,300, iden2 1200,400 and
// the picture's centre for star, and grid and slanted do not use it.
std::vector<CliCommandHelp> PatternsHelp() {
  return {
      {"draw", "Draws a test pattern on a white picture (or on IMAGE with --on) and writes OUT: grid COLSxROWS "
               "(division grid), iden1 and iden2 (identification rings), star (focus star), slanted (slanted squares "
               "from four corners; without --points the demonstration chart on 1920 x 1080).",
       {{"--size", "WxH", "the size of the white picture, at most 16384 a side", "1920x1080"},
        {"--on", "IMAGE", "draw on this picture instead", "a white picture"},
        {"--pen", "N", "grid: the pen width, 1 to 100", "2"},
        {"--avg", "", "grid: cells measured from the corner", ""},
        {"--center", "X,Y", "iden1, iden2, star: the centre of the pattern",
         "iden1 400,300; iden2 1200,400; star the picture's centre"},
        {"--points", "\"[(x,y),...]\"", "slanted: the four corners", "the demonstration chart"}},
       kImageFailure, "draw star --size 1920x1080 star.png", {"grid", "iden1", "iden2", "star", "slanted"}},
      {"fisheye-center", "Finds three bright marks of a fish-eye chart at the lower right, lower left and upper left "
                         "and prints the centre, radius and offset of their circle.",
       {{"--variant", "a", "the search of variant a", "the standard search"}},
       "a mark was not found (\"cant't find center\")", "fisheye-center chart.png"},
  };
}

}  // namespace

// Declared outside the anonymous namespace, so it has external linkage. A failed limit exits 0, so
// its failure text covers only a picture too small to measure.
std::vector<CliCommandHelp> UniformityHelp() {
  return {
      {"flatfield", "Measures a flat, evenly lit field (the crop area, or the whole image): the corner-to-centre "
                    "shading, the optical centre, the R/G and B/G colour shading over 9 x 7 zones, stuck pixels and "
                    "blemishes, and judges them against the limits of the settings section [flat field] (none set "
                    "by default). A failed limit is a measured result: a FAIL line, values.pass false, exit 0.",
       {}, "the picture cannot be measured (too small for the shading boxes)", "flatfield field.png"},
  };
}

// The function-local static is built once, on the first call, by the immediately invoked lambda;
// C++ makes that first initialisation thread-safe, and later calls return the same vector.
const std::vector<CliCommandHelp>& CliHelpTable() {
  static const std::vector<CliCommandHelp> table = [] {
    std::vector<CliCommandHelp> all;
    // The braced list makes a std::initializer_list of the twelve group vectors, which lives until
    // the loop ends. Its order sets the table's order, so table[0] is info, the first entry of
    // ImagingHelp. Duplicate names are not checked here.
    for (auto&& group : {ImagingHelp(), ColourHelp(), SharpnessHelp(), MtfHelp(), ColourChartHelp(), RegionsHelp(),
                         GeometryHelp(), BatchHelp(), CameraHelp(), UpdateHelp(), PatternsHelp(), UniformityHelp()})
      all.insert(all.end(), group.begin(), group.end());
    return all;
  }();
  // The reference stays valid for the rest of the program, because it refers to the static.
  return table;
}
