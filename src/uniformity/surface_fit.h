#pragma once

#include <QPointF>
#include <optional>
#include <vector>

// A level sampled at a point of the picture (pixels).
struct SurfaceSample {
  double x = 0;
  double y = 0;
  double level = 0;
};

// A polynomial z = sum of c_k u^i v^j over i + j <= degree, with u, v the
// position relative to |origin| in units of |scale| pixels (keeps the
// equations well conditioned on any picture size). The terms run by total
// degree: 1, u, v, u^2, u v, v^2, u^3, ...
struct PolynomialSurface {
  int degree = 0;
  std::vector<double> c;
  QPointF origin;
  double scale = 1;

  double At(double x, double y) const;
  // The surface along the row at |y|: the coefficients of u^0 .. u^degree,
  // for many points of one row at the cost of a few products each.
  std::vector<double> AlongRow(double y) const;
  double AtRow(const std::vector<double>& row, double x) const;
  // The point where a quadratic surface is highest, when it has one
  // (curved down in every direction).
  std::optional<QPointF> QuadraticPeak() const;
};

// The surface of |degree| (at most 4) that fits |samples| in least squares,
// refitted twice without the samples further than four robust standard
// deviations from it (blemishes, stuck pixels). nullopt when the samples do
// not determine it.
std::optional<PolynomialSurface> FitSurface(const std::vector<SurfaceSample>& samples, int degree, QPointF origin,
                                            double scale);

// A flat surface at |level|.
PolynomialSurface FlatSurface(double level);
