// Conversions between 8-bit sRGB and linear sRGB, XYZ, CIELAB, Oklab, Oklch and CAM16-UCS.
#include <cmath>
#include <numbers>

#include "color/color.h"

namespace corvane::color {

namespace {

constexpr double DEG_PER_RAD = 57.29577951308232;
constexpr double RAD_PER_DEG = 0.017453292519943295;

// D65 white of the XYZ conversions (Y = 1).
constexpr double XN = 0.95047;
// Y of the white is 1, so srgb_to_lab divides only X and Z by the white and uses Y as it stands.
constexpr double YN = 1.0;
constexpr double ZN = 1.08883;

using Mat3 = std::array<std::array<double, 3>, 3>;

// Each row is summed in component order, so results do not depend on the compiler's choices.
Vec3 mul(const Mat3& m, const Vec3& v) {
  Vec3 out;
  for (int r = 0; r < 3; ++r) {
    double s = m[r][0] * v[0];
    s += m[r][1] * v[1];
    s += m[r][2] * v[2];
    out[r] = s;
  }
  return out;
}

// A NaN fails both comparisons and comes back unchanged.
double clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Hue in degrees in [0, 360); a neutral colour (a = b = 0) has hue 0.
double hue_degrees(double a, double b) {
  // Negating both inputs and adding π maps atan2's range onto [0, 2π]. For a = b = 0, atan2(−0,
  // −0) is −π, so a neutral colour lands on 0. Example: a = 0, b = 1 gives atan2(−1, −0) = −π/2,
  // so the hue is 90.
  double h = (std::atan2(-b, -a) + std::numbers::pi) * DEG_PER_RAD;
  // Folds a full turn back to 0, such as the 360 that comes from atan2 returning +π when a > 0 and
  // b is −0.
  h -= 360.0 * std::floor(h / 360.0);
  // If rounding leaves exactly 360 after the fold, this returns 0, so the range stays half-open.
  return h >= 360.0 ? 0.0 : h;
}

// The rows sum to XN, 1.0000001 and ZN, so byte white maps onto the D65 white with Y a hair above
// 1. The clamps in xyz_clamped and srgb_to_lab absorb that excess.
constexpr Mat3 SRGB_TO_XYZ = {{
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.072175},
    {0.0193339, 0.119192, 0.9503041},
}};

constexpr Mat3 XYZ_TO_SRGB = {{
    {3.2404542, -1.5371385, -0.4985314},
    {-0.969266, 1.8760108, 0.041556},
    {0.0556434, -0.2040259, 1.0572252},
}};

// Each byte is scaled to [0, 1] before srgb_decode, so every component lies in [0, 1].
Vec3 decode(Rgb rgb) {
  return {srgb_decode(rgb[0] / 255.0), srgb_decode(rgb[1] / 255.0), srgb_decode(rgb[2] / 255.0)};
}

// Linear values that are negative or above 1 are not clipped here; unit_to_byte clips them after
// encoding.
Rgb encode(const Vec3& lin) {
  return {unit_to_byte(srgb_encode(lin[0])), unit_to_byte(srgb_encode(lin[1])),
          unit_to_byte(srgb_encode(lin[2]))};
}

// Clamps each component to [0, white]. Byte white therefore yields Y = 1 rather than 1.0000001,
// and no colour reaching cam16_forward is brighter than the white that cam16_conditions adapts to.
Vec3 xyz_clamped(Rgb rgb) {
  const Vec3 xyz = mul(SRGB_TO_XYZ, decode(rgb));
  return {clamp(xyz[0], 0.0, XN), clamp(xyz[1], 0.0, YN), clamp(xyz[2], 0.0, ZN)};
}

// ----------------------------------------------------------------------------
// CIELAB companding
// ----------------------------------------------------------------------------

double lab_f(double t) {
  // Below the threshold the linear segment takes over from the cube root. The two meet at the
  // threshold, and the segment gives a finite slope at zero and a defined value for negative t.
  return t > 0.008856451679035631 ? std::cbrt(t) : t * 7.787037037037037 + 0.13793103448275862;
}

double lab_f_inv(double g) {
  // The threshold here is lab_f's output at lab_f's own threshold, so each branch inverts the
  // matching branch of lab_f.
  return g > 0.20689655172413793 ? g * g * g : (g - 0.13793103448275862) * 0.12841854934601665;
}

// ----------------------------------------------------------------------------
// Oklab (Ottosson 2020, the published coefficients)
// ----------------------------------------------------------------------------

constexpr Mat3 OKLAB_M1 = {{
    {0.4122214708, 0.5363325363, 0.0514459929},
    {0.2119034982, 0.6806995451, 0.1073969566},
    {0.0883024619, 0.2817188376, 0.6299787005},
}};
constexpr Mat3 OKLAB_M2 = {{
    {0.2104542553, 0.7936177850, -0.0040720468},
    {1.9779984951, -2.4285922050, 0.4505937099},
    {0.0259040371, 0.7827717662, -0.8086757660},
}};
constexpr Mat3 OKLAB_M2_INV = {{
    {1.0, 0.3963377774, 0.2158037573},
    {1.0, -0.1055613458, -0.0638541728},
    {1.0, -0.0894841775, -1.2914855480},
}};
constexpr Mat3 OKLAB_M1_INV = {{
    {4.0767416621, -3.3077115913, 0.2309699292},
    {-1.2684380046, 2.6097574011, -0.3413193965},
    {-0.0041960863, -0.7034186147, 1.7076147010},
}};

// Linear RGB goes through M1, a signed cube root, then M2. Both M1's rows and M2's first row sum
// to about 1, so white comes out with L near 1 and a, b near 0.
Vec3 linear_to_oklab(const Vec3& lin) {
  Vec3 lms = mul(OKLAB_M1, lin);
  for (double& c : lms) c = std::cbrt(c);  // cbrt keeps the sign
  return mul(OKLAB_M2, lms);
}

Vec3 oklab_to_linear(const Vec3& lab) {
  Vec3 lms = mul(OKLAB_M2_INV, lab);
  // Cubing undoes the signed cube root of linear_to_oklab and keeps the sign of negative
  // components.
  for (double& c : lms) c = c * c * c;
  return mul(OKLAB_M1_INV, lms);
}

// ----------------------------------------------------------------------------
// CAM16 under the fixed viewing conditions
// ----------------------------------------------------------------------------

constexpr Mat3 M16 = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

// The exact inverse of M16 (adjugate over determinant), so forward and inverse agree to
// rounding.
Mat3 inverse(const Mat3& m) {
  // c00..c02 are the cofactors of the first row. They give the determinant by expansion along that
  // row and, scaled by 1/det, the first column of the inverse.
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  const double k = 1.0 / det;
  // Entry [i][j] is the cofactor of m[j][i] divided by det, which is the transposed adjugate
  // written out element by element.
  return {{
      {c00 * k, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k,
       (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k},
      {c01 * k, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k,
       (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k},
      {c02 * k, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k,
       (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k},
  }};
}

// cam16_conditions derives every field from fixed constants, so each call yields the same values.
// The forward and inverse paths both take such a set, which is why they round-trip.
struct Cam16Conditions {
  std::array<double, 3> d_rgb;  // per-channel adaptation factors
  double f_l;                   // luminance-level adaptation factor
  double n;                     // background induction factor
  double z;                     // base exponential nonlinearity
  double n_bb;                  // brightness / chromatic background induction (N_bb = N_cb)
  double a_w;                   // achromatic response of the white
  double c;                     // surround impact
  double n_c;                   // chromatic induction
};

double post_adaptation(double x, double f_l) {
  // Compresses the magnitude with a 0.42 power and the hyperbola p/(p + 27.13), which stays below
  // 400. The sign is then restored and 0.1 added, so x = 0 gives 0.1.
  const double p = std::pow(f_l * std::fabs(x) / 100.0, 0.42);
  return std::copysign(400.0 * p / (p + 27.13), x) + 0.1;
}

double post_adaptation_inv(double ra, double f_l) {
  // Removes the 0.1 offset and solves p/(p + 27.13) = |x|/400 for p. This holds while |ra − 0.1| <
  // 400, the range post_adaptation produces. Example: ra = 0.1 gives 0.
  const double x = ra - 0.1;
  const double ax = std::fabs(x);
  return std::copysign(100.0 / f_l * std::pow(27.13 * ax / (400.0 - ax), 1.0 / 0.42), x);
}

// D65 at 100, L_A = 40 cd/m², Y_b = 20, average surround, D computed (no discounting).
Cam16Conditions cam16_conditions() {
  constexpr double L_A = 40.0;
  constexpr double Y_B = 20.0;
  constexpr double F = 1.0;
  const Vec3 white = {100.0 * XN, 100.0 * YN, 100.0 * ZN};
  Cam16Conditions vc;
  vc.c = 0.69;
  vc.n_c = 1.0;
  // This is the degree of adaptation D. With L_A = 40 the exponential is about 0.41, so D ≈ 0.886,
  // which is partial adaptation to the white.
  const double d = clamp(F * (1.0 - (1.0 / 3.6) * std::exp((-L_A - 42.0) / 92.0)), 0.0, 1.0);
  const Vec3 rgb_w = mul(M16, white);
  // Per-channel gain that scales the white's M16 response toward Y_w = 100, blended with 1 by D.
  for (int i = 0; i < 3; ++i) vc.d_rgb[i] = d * white[1] / rgb_w[i] + 1.0 - d;
  const double k = 1.0 / (5.0 * L_A + 1.0);
  const double k4 = k * k * k * k;
  // With k = 1/201, k⁴ is near 6e-10, so F_L ≈ 0.1 · ∛200 ≈ 0.585.
  vc.f_l = 0.2 * k4 * (5.0 * L_A) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * L_A);
  vc.n = Y_B / white[1];
  vc.z = 1.48 + std::sqrt(vc.n);
  // With n = 0.2, z = 1.48 + √0.2 ≈ 1.927 and N_bb = 0.725 · 0.2^−0.2 ≈ 1.0003.
  vc.n_bb = 0.725 * std::pow(vc.n, -0.2);
  Vec3 aw;
  for (int i = 0; i < 3; ++i) aw[i] = post_adaptation(vc.d_rgb[i] * rgb_w[i], vc.f_l);
  // Uses the same achromatic formula as cam16_forward, so the white itself gets A = A_w and
  // therefore J = 100.
  vc.a_w = (2.0 * aw[0] + aw[1] + aw[2] / 20.0 - 0.305) * vc.n_bb;
  return vc;
}

double eccentricity(double h_rad) {
  // e_t ranges over [0.7, 1.2] as the cosine sweeps from −1 to 1.
  return 0.25 * (std::cos(h_rad + 2.0) + 3.8);
}

// (J, M, h in degrees) of XYZ scaled so that the white has Y = 100.
Vec3 cam16_forward(const Vec3& xyz, const Cam16Conditions& vc) {
  const Vec3 rgb = mul(M16, xyz);
  Vec3 ra;
  for (int i = 0; i < 3; ++i) ra[i] = post_adaptation(vc.d_rgb[i] * rgb[i], vc.f_l);
  // These are opponent coordinates: their angle is the hue, and their length feeds t.
  const double a = ra[0] - 12.0 * ra[1] / 11.0 + ra[2] / 11.0;
  const double b = (ra[0] + ra[1] - 2.0 * ra[2]) / 9.0;
  const double h = hue_degrees(a, b);
  const double e_t = eccentricity(h * RAD_PER_DEG);
  const double achromatic = (2.0 * ra[0] + ra[1] + ra[2] / 20.0 - 0.305) * vc.n_bb;
  // J grows as (A/A_w) raised to the power c·z, so a response at the white's level gives 100.
  const double j = 100.0 * std::pow(achromatic / vc.a_w, vc.c * vc.z);
  // For a neutral colour hypot(a, b) is zero, so t is zero, and chroma and M are zero too.
  const double t = (50000.0 / 13.0 * vc.n_c * vc.n_bb * e_t * std::hypot(a, b)) /
                   (ra[0] + ra[1] + 21.0 / 20.0 * ra[2]);
  const double chroma =
      std::pow(t, 0.9) * std::sqrt(j / 100.0) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double m = chroma * std::pow(vc.f_l, 0.25);
  return {j, m, h};
}

// XYZ (white at Y = 100) of (J, M, h in degrees); J = 0 is black.
Vec3 cam16_inverse(double j, double m, double h, const Cam16Conditions& vc) {
  // Zero, negative and NaN J all return black here, before the sqrt(j / 100) below would put a
  // zero in the denominator of t.
  if (!(j > 0)) return {0.0, 0.0, 0.0};
  const double h_rad = h * RAD_PER_DEG;
  const double chroma = m / std::pow(vc.f_l, 0.25);
  // Solves chroma = t^0.9 · √(J/100) · (1.64 − 0.29^n)^0.73 for t.
  const double t = std::pow(
      chroma / (std::sqrt(j / 100.0) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73)), 1.0 / 0.9);
  const double e_t = eccentricity(h_rad);
  // Solves J = 100 (A/A_w)^(c z) for the achromatic response A.
  const double achromatic = vc.a_w * std::pow(j / 100.0, 1.0 / (vc.c * vc.z));
  const double p1 = 50000.0 / 13.0 * vc.n_c * vc.n_bb * e_t;
  const double p2 = achromatic / vc.n_bb + 0.305;
  const double cos_h = std::cos(h_rad);
  const double sin_h = std::sin(h_rad);
  // Solves the forward equations for γ, the length of (a, b) along the hue direction, given t, A
  // and e_t.
  const double gamma = 23.0 * p2 * t / (23.0 * p1 + 11.0 * t * cos_h + 108.0 * t * sin_h);
  const double a = gamma * cos_h;
  const double b = gamma * sin_h;
  // Together with ga and ba, this recovers the three adapted responses from p2, a and b, inverting
  // the opponent and achromatic sums of cam16_forward.
  const double ra = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
  const double ga = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
  const double ba = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
  const Vec3 rgb_c = {post_adaptation_inv(ra, vc.f_l), post_adaptation_inv(ga, vc.f_l),
                      post_adaptation_inv(ba, vc.f_l)};
  // Divides out the per-channel adaptation gains that cam16_forward applied.
  const Vec3 rgb = {rgb_c[0] / vc.d_rgb[0], rgb_c[1] / vc.d_rgb[1], rgb_c[2] / vc.d_rgb[2]};
  // Computed on first use; as a function-local static it is initialised only once, even with
  // concurrent callers.
  static const Mat3 M16_INV = inverse(M16);
  return mul(M16_INV, rgb);
}

}  // namespace

// ----------------------------------------------------------------------------
// Building blocks
// ----------------------------------------------------------------------------

double srgb_decode(double c) {
  // Linear toe below 0.04045; the factor is 1/12.92, the inverse of srgb_encode's linear slope.
  if (c <= 0.04045) return c * 0.07739938080495357;
  // The fused multiply-add forms (c + 0.055)/1.055 with a single rounding before the 2.4 power.
  return std::pow(std::fma(c, 0.9478672985781991, 0.05213270142180095), 2.4);
}

double srgb_encode(double v) {
  if (v <= 0.0031308) return 12.92 * v;
  // The exponent is 1/2.4, which inverts srgb_decode's power.
  return 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
}

std::uint8_t unit_to_byte(double v) {
  // Values above 1 give 255. Zero, negatives and NaN (which fails v > 0) give 0. Anything else
  // rounds half away from zero, so 0.5 becomes 127.5, which rounds to 128.
  if (v > 1.0) return 255;
  if (!(v > 0.0)) return 0;
  return static_cast<std::uint8_t>(std::round(v * 255.0));
}

// ----------------------------------------------------------------------------
// Conversions
// ----------------------------------------------------------------------------

Vec3 srgb_to_linear(Rgb rgb) {
  const Vec3 lin = decode(rgb);
  // Keeps every component within [0, 1].
  return {clamp(lin[0], 0.0, 1.0), clamp(lin[1], 0.0, 1.0), clamp(lin[2], 0.0, 1.0)};
}

Rgb linear_to_srgb(Vec3 rgb) {
  return encode(rgb);
}

Vec3 srgb_to_xyz(Rgb rgb) {
  return xyz_clamped(rgb);
}

Rgb xyz_to_srgb(Vec3 xyz) {
  // The XYZ input is not clamped; encode clips each out-of-gamut channel on its own.
  return encode(mul(XYZ_TO_SRGB, xyz));
}

Vec3 srgb_to_lab(Rgb rgb) {
  // Unlike srgb_to_xyz, this path uses unclamped XYZ and bounds the result with the final clamps
  // instead. White gives Y = 1.0000001, so L comes out just over 100 and is clamped to 100.
  const Vec3 xyz = mul(SRGB_TO_XYZ, decode(rgb));
  const double fx = lab_f(xyz[0] / XN);
  const double fy = lab_f(xyz[1]);
  const double fz = lab_f(xyz[2] / ZN);
  return {clamp(116.0 * fy - 16.0, 0.0, 100.0), clamp(500.0 * (fx - fy), -128.0, 127.0),
          clamp(200.0 * (fy - fz), -128.0, 127.0)};
}

Rgb lab_to_srgb(Vec3 lab) {
  // The factors are 1/116, 1/500 and 1/200, which invert the scalings in srgb_to_lab.
  const double fy = (lab[0] + 16.0) * 0.008620689655172414;
  const double fx = fy + lab[1] * 0.002;
  const double fz = fy - lab[2] * 0.005;
  return xyz_to_srgb({lab_f_inv(fx) * XN, lab_f_inv(fy), lab_f_inv(fz) * ZN});
}

Vec3 srgb_to_oklab(Rgb rgb) {
  Vec3 lab = linear_to_oklab(decode(rgb));
  // Only L is clamped; a and b keep whatever the transform produces.
  lab[0] = clamp(lab[0], 0.0, 1.0);
  return lab;
}

Rgb oklab_to_srgb(Vec3 lab) {
  return encode(oklab_to_linear(lab));
}

Vec3 srgb_to_oklch(Rgb rgb) {
  const Vec3 lab = srgb_to_oklab(rgb);
  double chroma = std::hypot(lab[1], lab[2]);
  // hypot never returns a negative value, so this test only catches NaN and sets it to 0.
  if (!(chroma > 0)) chroma = 0;
  return {lab[0], chroma, hue_degrees(lab[1], lab[2])};
}

Rgb oklch_to_srgb(Vec3 lch) {
  // Negative chroma counts as zero; it does not flip the hue by 180°.
  const double chroma = lch[1] < 0 ? 0.0 : lch[1];
  const double h = lch[2] * RAD_PER_DEG;
  return oklab_to_srgb({lch[0], chroma * std::cos(h), chroma * std::sin(h)});
}

Vec3 srgb_to_cam16ucs(Rgb rgb) {
  // The model leaves black at a J' of about 1e-20 with an arbitrary hue; black is the origin.
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) return {0.0, 0.0, 0.0};
  // The conditions are recomputed on every call and come out the same each time.
  const Cam16Conditions vc = cam16_conditions();
  const Vec3 xyz = xyz_clamped(rgb);
  // Scales XYZ so that the white has Y = 100, the scale the CAM16 conditions assume.
  const auto [j, m, h] = cam16_forward({xyz[0] * 100.0, xyz[1] * 100.0, xyz[2] * 100.0}, vc);
  // J' = 1.7 J / (1 + 0.007 J), so J = 100 gives 170 / 1.7 = 100 and the white stays at 100.
  const double jp = clamp(1.7 * j / (1.0 + 0.007 * j), 0.0, 100.0);
  // Logarithmic compression of M; a NaN or negative result becomes 0 on the next line.
  double mp = std::log(1.0 + 0.0228 * m) / 0.0228;
  if (!(mp > 0)) mp = 0;
  return {jp, mp, h};
}

Rgb cam16ucs_to_srgb(Vec3 ucs) {
  // Solving J' = 1.7 J/(1 + 0.007 J) for J gives J'/(1.7 − 0.007 J'), so J' = 100 returns 100.
  double j = ucs[0] / (1.7 - 0.007 * ucs[0]);
  if (!(j > 0)) j = 0;
  // Inverts the log compression of srgb_to_cam16ucs.
  double m = (std::exp(0.0228 * ucs[1]) - 1.0) / 0.0228;
  if (!(m > 0)) m = 0;
  const Vec3 xyz = cam16_inverse(j, m, ucs[2], cam16_conditions());
  // Undoes the ×100 scaling of the forward path before converting to sRGB.
  return xyz_to_srgb({xyz[0] / 100.0, xyz[1] / 100.0, xyz[2] / 100.0});
}

double cam16ucs_distance(Rgb a, Rgb b) {
  const Vec3 p = srgb_to_cam16ucs(a);
  const Vec3 q = srgb_to_cam16ucs(b);
  const double dj = p[0] - q[0];
  // Turns each (M', h) pair into Cartesian a', b', so the distance is Euclidean and hues near 0
  // and 360 compare as close.
  const double da = p[1] * std::cos(p[2] * RAD_PER_DEG) - q[1] * std::cos(q[2] * RAD_PER_DEG);
  const double db = p[1] * std::sin(p[2] * RAD_PER_DEG) - q[1] * std::sin(q[2] * RAD_PER_DEG);
  return std::sqrt(dj * dj + db * db + da * da);
}

}  // namespace corvane::color
