#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The settings shipped with the program: the ColorChecker layouts
// "color checker0/1/2" and the reference colours of the standard chart
// (sRGB bytes in the layouts, L*a*b* in "X_rate_Color_Lab_Standard"), and
// the empty limits of the flat-field tests ("flat field"). Built in from
// resources/snipview.ini.
QByteArray DefaultChartSettings();

// Adds to the settings file each section of the shipped settings that it
// lacks, whole and after everything the file holds; a section the file has
// is left as it is, whatever keys it holds. Creates the file when it is
// missing (its folder must exist). Returns the names of the sections added.
// Throws SnipviewError when the file cannot be written; it then stays as it
// was.
QStringList AddMissingChartSections(const QString& settingsFile);
