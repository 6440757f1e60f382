/*
 * Tests the MTF interpreter window and its helper functions. FindPythonInstallations is fed
 * throw-away shell scripts in temporary folders. CheckEmbeddedPython gets an injected program
 * runner and an engine that may be null. StartProgramsForOutput is run against the real
 * interpreter. The form is built over a 200×300 main pane and a crop pane holding a slanted edge,
 * with a message-box hook that collects messages instead of showing them, and an optional engine
 * source. Activation, either called directly through FormActivate or caused by real window
 * activation, measures the crop pane and records the outcome in Memo1 and Result.
 */
#include "app/sharpness/mtf_python_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <functional>

#include "imaging/buffer_ops.h"
#include "panes/image_pane.h"
#include "sharpness/python_engine.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

// ---------------------------------------------------------------- installations

void WriteProgram(const QString& path, bool executable = true) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Only a shebang line is written; the discovery code is never meant to run these files.
  file.write("#!/bin/sh\n");
  file.close();
  // The owner-execute bit is added only when asked, so the python3.9 file below stays
  // non-executable and must be skipped.
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}

TEST(PythonInstallations, ThePrograms3NOfTheFoldersAfterTheBuiltInOne) {
  TempFolder folder;
  QDir().mkpath(folder.Path("a"));
  QDir().mkpath(folder.Path("b"));
  for (const char* name : {"python3.11", "python3.10", "python3.7", "python3", "python3.11-config"})
    WriteProgram(folder.Path(QString("a/") + name));
  WriteProgram(folder.Path("a/python3.9"), false);  // not executable
  WriteProgram(folder.Path("b/python3.12"));
  QFile::link(folder.Path("a/python3.7"), folder.Path("b/python3.7"));  // the same program again

  // The worked case shows how the list is built. The built-in a/python3.11 comes first, labelled
  // with the given version "3.11.2". The rest follow in numeric version order, so 3.7 sorts before
  // 3.10 and 3.12. Several files are left out: the missing folder, python3 with no minor number,
  // python3.11-config, the non-executable 3.9, and b/python3.7, a link back to a program already
  // listed.
  const std::vector<PythonInstallation> found = FindPythonInstallations(
      {folder.Path("a"), folder.Path("missing"), folder.Path("b")}, folder.Path("a/python3.11"), "3.11.2");
  QStringList names;
  for (const PythonInstallation& installation : found) names << installation.displayName;
  EXPECT_EQ(names, (QStringList{
                       "Python 3.11.2 (built in: " + folder.Path("a/python3.11") + ")",
                       "Python 3.7 (" + folder.Path("a/python3.7") + ")",
                       "Python 3.10 (" + folder.Path("a/python3.10") + ")",
                       "Python 3.12 (" + folder.Path("b/python3.12") + ")",
                   }));
  // Only the built-in entry carries an engine; the discovered programs are listed without one.
  EXPECT_TRUE(found[0].engine);
  EXPECT_FALSE(found[1].engine);
}

// ---------------------------------------------------------------- the first-use check

// The version that the interpreter program itself prints for a module.
QString ProgramModuleVersion(const QString& module) {
  QProcess python;
  // The module version is asked from the interpreter program itself, so the test can compare it
  // with what the embedded engine reports.
  python.start(PythonEngine::Executable(), {"-c", QString("import %1; print(%1.__version__)").arg(module)});
  python.waitForFinished();
  return QString::fromLocal8Bit(python.readAllStandardOutput()).trimmed();
}

TEST(CheckEmbeddedPython, AsksTheEmbeddedInterpreterAndItsOwnProgram) {
  PythonEngine* engine = PythonEngine::Get();
  ASSERT_NE(engine, nullptr);
  const QString numpy = ProgramModuleVersion("numpy");
  const QString sklearn = ProgramModuleVersion("sklearn");
  ASSERT_FALSE(numpy.isEmpty());
  ASSERT_FALSE(sklearn.isEmpty());
  // Three cases are run. An answer of 3.11 logs only the versions. An answer of 3.6 adds the two
  // warning lines. With no answer and a null engine, the warnings appear and the version lines end
  // empty after their labels. The raw answer, trailing newline included, is always the first line.
  const struct {
    const char* name;
    QString versionAnswer;
    PythonEngine* engine;
    QStringList lines;
  } cases[] = {
      {"3.11", "Python 3.11.2\n", engine,
       {"Python 3.11.2\n", "numpy version:" + numpy, "sklearn version: " + sklearn}},
      {"3.6", "Python 3.6.8\n", engine,
       {"Python 3.6.8\n", "Python 3.x.x not exist", " MTF feature may not working properly",
        "numpy version:" + numpy, "sklearn version: " + sklearn}},
      {"no interpreter", "", nullptr,
       {"", "Python 3.x.x not exist", " MTF feature may not working properly", "numpy version:",
        "sklearn version: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringListLog log;
    QList<QStringList> commands;
    CheckEmbeddedPython(
        log,
        [&](const QList<QStringList>& run) {
          commands = run;
          // The runner returns a callable instead of the outputs, the same deferred shape
          // StartProgramsForOutput has.
          return [&] { return QStringList{c.versionAnswer}; };
        },
        c.engine);
    // The check starts exactly one program: the built-in executable with "--version".
    EXPECT_EQ(commands, (QList<QStringList>{{PythonEngine::Executable(), "--version"}}));
    EXPECT_EQ(log.Lines(), c.lines);
  }
}

TEST(CheckEmbeddedPython, TheRealProgramAnswersWithTheEmbeddedVersion) {
  StringListLog log;
  // With the real runner, the program's first output line, trimmed, must name the version the
  // engine was built with.
  CheckEmbeddedPython(log, StartProgramsForOutput, PythonEngine::Get());
  ASSERT_FALSE(log.Lines().isEmpty());
  EXPECT_EQ(log.Lines().first().trimmed(), "Python " + PythonEngine::BuiltVersion());
}

TEST(StartProgramsForOutput, PassesEachArgumentAsItIsAndReadsStandardOutput) {
  // The returned callable is invoked at once with the trailing (). Quotes and "$HOME" come back
  // literally, which shows the arguments bypass any shell. A program that does not exist yields an
  // empty string, and output written only to stderr also yields an empty string, since only stdout
  // is read.
  const QStringList outputs = StartProgramsForOutput({
      {PythonEngine::Executable(), "-c", "import sys; print(sys.argv[1:])", "a \"b\"", "$HOME"},
      {"/nonexistent/python"},
      {PythonEngine::Executable(), "-c", "import sys; sys.stderr.write('error')"},
  })();
  EXPECT_EQ(outputs, (QStringList{"['a \"b\"', '$HOME']\n", "", ""}));
}

// ---------------------------------------------------------------- the window

// A main pane 300 high and a crop pane holding a slanted edge with its
// bright side at the top.
struct FormFixture {
  // The default EngineSource is empty. A test may pass one that returns null together with a
  // reason, to exercise the no-engine path.
  FormFixture(TMTF_Python_Form::EngineSource source = {}) {
    main.SetBuffer(NewPixelBuffer(200, 300));
    SlantedEdgeShape shape;
    shape.side = BrightSide::Top;
    crop.SetBuffer(SlantedEdge(shape));
    form = std::make_unique<TMTF_Python_Form>(&main, &crop, nullptr, std::move(source));
    // Messages are collected in the fixture so tests can assert on them without a modal box
    // blocking the test.
    form->ShowMessageBox = [this](const QString& message) { messages << message; };
  }
  ImagePane main;
  ImagePane crop;
  std::unique_ptr<TMTF_Python_Form> form;
  QStringList messages;
};

TEST(MtfPythonForm, OpensWithTheBuiltInEngineSelected) {
  FormFixture f;
  TMTF_Python_Form& form = *f.form;
  EXPECT_EQ(form.windowTitle(), "MTF_Python_Form");
  EXPECT_EQ(form.Panel1->text(), "Output");
  EXPECT_EQ(form.Panel2->text(), "Python Source code ");
  ASSERT_NE(form.PythonEngine1, nullptr);
  ASSERT_GE(form.cbPyVersions->count(), 1);
  // Entry 0 is the built-in interpreter, and it is selected when the form opens.
  EXPECT_EQ(form.cbPyVersions->currentIndex(), 0);
  EXPECT_EQ(form.cbPyVersions->currentText(),
            "Python " + PythonEngine::BuiltVersion() + " (built in: " + PythonEngine::Executable() + ")");
  EXPECT_TRUE(form.Interpreters.at(0).engine);
  EXPECT_FALSE(form.isVisible());
}

TEST(MtfPythonForm, ActivationMeasuresTheCropPaneAndAppendsTheOutcome) {
  FormFixture f;
  TMTF_Python_Form& form = *f.form;
  form.Memo1->setPlainText("earlier");
  form.FormActivate();
  // The run clears the memo before writing its outcome, so the earlier text is gone.
  EXPECT_EQ(form.Memo1->toPlainText(), "Sucess");  // cleared by the run
  EXPECT_TRUE(form.Result.Ok());
  ASSERT_TRUE(form.Result.mtf50 && form.Result.lwph50);
  EXPECT_GT(*form.Result.mtf50, 0);
  // lwph50 is mtf50 × 2 × 300, where 300 is the main pane's height; for example an mtf50 of 0.25
  // gives 150.
  EXPECT_NEAR(*form.Result.lwph50, *form.Result.mtf50 * 2 * 300, 1e-9);
  EXPECT_TRUE(f.messages.isEmpty());
  // The source memo keeps the last script: the Fourier transform.
  const QString source = form.Memo2->toPlainText();
  // Memo2 keeps only the last script that ran, which is the Fourier transform step.
  EXPECT_TRUE(source.startsWith("import numpy as np")) << source.left(40).toStdString();
  EXPECT_TRUE(source.endsWith("  MTF_y.Value = yf2[i]/yf2[0]"));
  // The crop pane is turned upright, not narrowed, and shown at its size.
  SlantedEdgeShape upright;
  // The top-bright edge is turned to the default upright shape in the crop pane itself, and the
  // pane is resized to the buffer's 100×100.
  EXPECT_EQ(f.crop.Buffer(), SlantedEdge(upright));
  EXPECT_EQ(f.crop.size(), QSize(100, 100));
  // Only the working copy is narrowed, here to 40 columns out of 100.
  EXPECT_EQ(form.WorkingCopy.width(), 40);

  // A uniform crop fails before any script: message box, "Fail" below.
  PixelBuffer uniform = NewPixelBuffer(50, 50);
  uniform.fill(QColor(90, 90, 90));
  f.crop.SetBuffer(uniform);
  form.FormActivate();
  // A failure found before any script appends "Fail" without clearing the memo, so the earlier
  // "Sucess" stays above it. Only a script run clears the memo.
  EXPECT_EQ(form.Memo1->toPlainText(), "Sucess\nFail");
  EXPECT_FALSE(form.Result.Ok());
  EXPECT_FALSE(form.Result.mtf50.has_value());
  EXPECT_EQ(form.Result.failure, "The edge average color sum is 0, not a valid MTF pattern");
  EXPECT_EQ(f.messages, QStringList{"The edge average color sum is 0, not a valid MTF pattern"});
}

TEST(MtfPythonForm, WithoutAnEngineARunFailsWithTheReason) {
  // The engine source reports why no engine could be made. The form adds the prefix "No Python
  // interpreter could be loaded: " and shows the message on the next run.
  FormFixture f([](QString* problem) -> PythonEngine* {
    *problem = "cannot find the standard library";
    return nullptr;
  });
  EXPECT_EQ(f.form->PythonEngine1, nullptr);
  // The built-in entry stays listed and selected even though it has no engine.
  EXPECT_EQ(f.form->cbPyVersions->currentIndex(), 0);  // still listed
  f.form->FormActivate();
  EXPECT_EQ(f.messages, QStringList{"No Python interpreter could be loaded: cannot find the standard library"});
  EXPECT_EQ(f.form->Memo1->toPlainText(), "Fail");
}

// Waits until |done| holds or about two seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
  // qWait processes events, so activation handlers and timers run while the loop polls, about 2 s
  // in all. The last call to done() gives the result even when time runs out.
  for (int i = 0; i < 200 && !done(); ++i) QTest::qWait(10);
  return done();
}

TEST(MtfPythonForm, BecomingActiveRecomputesAndAScriptErrorIsShown) {
  FormFixture f;
  TMTF_Python_Form& form = *f.form;
  // A second shown window lets the test move activation away and back, which fires a fresh
  // activation.
  QWidget other;
  other.show();
  form.show();
  form.activateWindow();
  EXPECT_TRUE(WaitFor([&] { return form.Memo1->toPlainText() == "Sucess"; }))
      << form.Memo1->toPlainText().toStdString();

  // A script error on activation: shown, nothing appended, the program
  // goes on.
  PythonEngine& engine = *form.PythonEngine1;
  // The fit's script finds numpy without its polyfit.
  engine.Run("import numpy\nform_test_polyfit = numpy.polyfit\ndel numpy.polyfit");
  // The test waits for the other window to become active first; otherwise the form might never
  // lose activation, and no new run would start.
  other.activateWindow();
  EXPECT_TRUE(WaitFor([&] { return other.isActiveWindow(); }));
  form.activateWindow();
  EXPECT_TRUE(WaitFor([&] { return !f.messages.isEmpty(); }));
  // polyfit is restored before the assertions so that a failed assertion cannot leave the engine
  // broken for later tests.
  engine.Run("import numpy\nnumpy.polyfit = form_test_polyfit");
  ASSERT_EQ(f.messages.size(), 1);
  EXPECT_TRUE(f.messages[0].contains("AttributeError")) << f.messages[0].toStdString();
  // The traceback names "<string>" as its file, which shows the script was run from text.
  EXPECT_TRUE(f.messages[0].contains("File \"<string>\"")) << f.messages[0].toStdString();
  // The run clears the memo first, and a script error appends no outcome, so the memo is left
  // empty.
  EXPECT_EQ(form.Memo1->toPlainText(), "");  // cleared by the run, no outcome
}

}  // namespace
