// The renderer's shader program. Every instance the builder makes is a quad;
// the fragment stage computes the coverage of rounded rectangles, borders,
// gradients, stripes, shadows, glyphs and images from signed distances, by
// the same rules as the software rasteriser, so that both renderers draw
// alike. Colours in instances are straight; the output is premultiplied and
// blended in sRGB encoding, with a second output holding each channel's
// source alpha for dual-source blending (subpixel glyphs need it).
//
// Effect libraries take this text up to "#ifndef EFFECT" (with EFFECT
// defined), followed by the effect head, the effect and the effect tail.

#include <metal_stdlib>
using namespace metal;

// Specialisation by instance class. A pipeline that does not define a
// constant gets the general function, with every path.
constant bool kTransformed_ [[function_constant(0)]];
constant bool kContinuous_ [[function_constant(1)]];
constant bool kPlain_ [[function_constant(2)]];
constant bool kFill_ [[function_constant(3)]];
constant bool kShadow_ [[function_constant(4)]];
constant bool kGlyph_ [[function_constant(5)]];
constant bool kSubpixel_ [[function_constant(6)]];
constant bool kImage_ [[function_constant(7)]];

constant bool kTransformed = is_function_constant_defined(kTransformed_) ? kTransformed_ : true;
constant bool kContinuous = is_function_constant_defined(kContinuous_) ? kContinuous_ : true;
constant bool kPlain = is_function_constant_defined(kPlain_) ? kPlain_ : true;
constant bool kFill = is_function_constant_defined(kFill_) ? kFill_ : true;
constant bool kShadow = is_function_constant_defined(kShadow_) ? kShadow_ : true;
constant bool kGlyph = is_function_constant_defined(kGlyph_) ? kGlyph_ : true;
constant bool kSubpixel = is_function_constant_defined(kSubpixel_) ? kSubpixel_ : true;
constant bool kImage = is_function_constant_defined(kImage_) ? kImage_ : true;
constant bool kGeneral = kTransformed || kFill || kShadow || kGlyph || kSubpixel || kImage;

// How far a continuous corner's curve reaches along its edges, in radii.
constant float kExtent = 1.528665;

// Whether an instance is of kind k: a path takes only its own kinds, so a
// pipeline without the path of a kind draws nothing for it.
bool inBand(float kind, float k) { return kind > k - 0.5 && kind < k + 0.5; }

// One instance: the builder's Instance, fourteen float4s.
struct Inst {
  float4 rect;
  float4 radii;
  float4 inner;
  float4 color;
  float4 color2;
  float4 border;
  float4 grad;
  float4 uv;
  float4 clip;
  float4 clipRadii;
  float4 params;
  float4 transform0;
  float4 transform1;
  float4 transform2;
};

struct PSOut {
  float4 color [[color(0), index(0)]];
  float4 alpha [[color(0), index(1)]];
};

struct VSOut {
  float4 position [[position]];
  float2 p;
  float3 world;
  float2 tex;
  uint inst [[flat]];
};

vertex VSOut vs(uint vid [[vertex_id]], uint iid [[instance_id]],
                const device Inst* insts [[buffer(0)]], constant float4& globals [[buffer(1)]]) {
  Inst i = insts[iid];
  float2 corner = float2(float(vid & 1), float(vid >> 1));
  float kind = i.params.x;
  float grow = 0;
  if (kind < 0.5 || kind > 5.5) {
    grow = 1;
  } else if (inBand(kind, 1)) {
    grow = 3 * i.params.z + 1;
  }
  float2 lo = i.rect.xy - grow;
  float2 hi = i.rect.xy + i.rect.zw + grow;
  float3 t0 = i.transform0.xyz;
  float3 t1 = i.transform1.xyz;
  float3 t2 = float3(i.transform2.xy, 1);
  bool transformed = kTransformed && i.transform0.w > 0.5;
  if (transformed) {
    float2 c = mix(lo, hi, corner);
    float3 h = float3(dot(t0, float3(c, 1)), dot(t1, float3(c, 1)), dot(t2, float3(c, 1)));
    if (h.z > 0) {
      float2 s = h.xy / h.z;
      float a = (t0.x - s.x * t2.x) / h.z;
      float cc = (t0.y - s.x * t2.y) / h.z;
      float b = (t1.x - s.y * t2.x) / h.z;
      float d = (t1.y - s.y * t2.y) / h.z;
      float det = abs(a * d - b * cc);
      float2 reach = float2(abs(d) + abs(cc), abs(b) + abs(a)) / det;
      lo -= reach;
      hi += reach;
    }
  } else {
    t0 = float3(1, 0, 0);
    t1 = float3(0, 1, 0);
    t2 = float3(0, 0, 1);
  }
  float2 p = mix(lo, hi, corner);
  float3 h = float3(dot(t0, float3(p, 1)), dot(t1, float3(p, 1)), dot(t2, float3(p, 1)));
  VSOut out;
  out.position = float4(2 * h.x / globals.x - h.z, -2 * h.y / globals.y + h.z, 0, h.z);
  out.p = p;
  out.world = h;
  out.tex = i.uv.xy + (p - i.rect.xy) / i.rect.zw * (i.uv.zw - i.uv.xy);
  out.inst = iid;
  return out;
}

// Signed distance to a rounded rectangle with one radius, negative inside.
float sdRoundRect(float2 p, float4 rect, float r) {
  float2 half_ = rect.zw * 0.5;
  float2 q = abs(p - (rect.xy + half_)) - half_ + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// The radius of the quadrant the point lies in.
float quadrantRadius(float2 p, float4 rect, float4 radii) {
  bool left = p.x < rect.x + rect.z * 0.5;
  bool top = p.y < rect.y + rect.w * 0.5;
  return top ? (left ? radii.x : radii.y) : (left ? radii.w : radii.z);
}

// The exact area of the pixel centred on p inside the rectangle.
float areaCoverage(float2 p, float4 rect) {
  float2 lo = max(rect.xy, p - 0.5);
  float2 hi = min(rect.xy + rect.zw, p + 0.5);
  float2 k = clamp(hi - lo, 0.0, 1.0);
  return k.x * k.y;
}

struct ContCorner {
  float r;
  float e;
  float eff;
  float cx;
  float cy;
};

ContCorner contCorner(float r, float rh, float rv, float w, float h) {
  ContCorner c;
  c.r = r;
  c.e = kExtent * r;
  c.cx = clamp((kExtent - w / max(r + rh, 0.000001)) / (kExtent - 1), 0.0, 1.0);
  c.cy = clamp((kExtent - h / max(r + rv, 0.000001)) / (kExtent - 1), 0.0, 1.0);
  c.eff = c.e + (r - c.e) * max(c.cx, c.cy);
  return c;
}

float contDist(ContCorner c, float u, float v) {
  float2 a = float2(max(0.0, 1 - u / c.e), max(0.0, 1 - v / c.e));
  float l = length(a);
  float hi = max(a.x, a.y);
  float rho = hi > 0 ? min(min(a.x, a.y) / hi, 1.0) : 0.0;
  float pp = (((-0.926054 * rho + 3.15601) * rho - 3.64122) * rho + 1.26803) * rho + 0.268531;
  float f1 = l + 1 - 1 / (1 - rho * rho * min(l, 1.0) * pp);
  float f2 = length(max(float2(0.0), a * kExtent - (kExtent - 1))) * 0.654166 + 0.345834;
  float sg = a.y > a.x ? 1.0 : -1.0;
  float w = clamp(0.5 - sg + sg * rho, 0.0, 1.0);
  float fx = f1 + (f2 - f1) * c.cx;
  float fy = f1 + (f2 - f1) * c.cy;
  return min(max(c.eff - u, c.eff - v), 0.0) + c.e * (fx + (fy - fx) * w - 1);
}

// The continuous shape's value at p (radii given as magnitudes); curved tells
// whether some corner's curve reaches the point.
float contValue(float2 p, float4 rect, float4 r, thread bool& curved) {
  float left = p.x - rect.x;
  float top = p.y - rect.y;
  float right = rect.x + rect.z - p.x;
  float bottom = rect.y + rect.w - p.y;
  float d = max(max(-left, -top), max(-right, -bottom));
  curved = false;
  ContCorner cs[4] = {contCorner(r.x, r.y, r.w, rect.z, rect.w),
                      contCorner(r.y, r.x, r.z, rect.z, rect.w),
                      contCorner(r.z, r.w, r.y, rect.z, rect.w),
                      contCorner(r.w, r.z, r.x, rect.z, rect.w)};
  float us[4] = {left, right, right, left};
  float vs_[4] = {top, top, bottom, bottom};
  for (int k = 0; k < 4; k++) {
    if (cs[k].r > 0 && us[k] < cs[k].e && vs_[k] < cs[k].e) {
      d = max(d, contDist(cs[k], us[k], vs_[k]));
      curved = true;
    }
  }
  return d;
}

float contCoverage(float2 p, float4 rect, float4 r) {
  bool curved;
  float d = contValue(p, rect, r, curved);
  if (!curved) return areaCoverage(p, rect);
  if (d < -2) return 1;
  if (d > 2) return 0;
  float h = 1.0 / 16;
  bool unused;
  float dx = contValue(p + float2(h, 0), rect, r, unused);
  float dy = contValue(p + float2(0, h), rect, r, unused);
  return clamp(0.5 - d * h / max(abs(dx - d) + abs(dy - d), 0.000001), 0.0, 1.0);
}

// How far inside its vertical edge the corner's curve lies at depth v.
float contInset(ContCorner c, float v) {
  if (v >= c.e || c.r <= 0) return 0;
  float lo = v < c.r ? c.r - sqrt(v * (2 * c.r - v)) : 0.0;
  float hi = c.e - sqrt(v * (2 * c.e - v));
  float dlo = contDist(c, lo, v);
  float dhi = contDist(c, hi, v);
  if (dlo <= 0) return lo;
  if (dhi >= 0) return hi;
  int moved = 0;
  for (int k = 0; k < 5; k++) {
    float m = (lo * dhi - hi * dlo) / (dhi - dlo);
    float dm = contDist(c, m, v);
    if (dm > 0) {
      lo = m;
      dlo = dm;
      if (moved == 1) dhi *= 0.5;
      moved = 1;
    } else {
      hi = m;
      dhi = dm;
      if (moved == -1) dlo *= 0.5;
      moved = -1;
    }
  }
  return (lo * dhi - hi * dlo) / (dhi - dlo);
}

float rectCoverage(float2 p, float4 rect, float4 radii) {
  if (kContinuous && any(radii < 0)) return contCoverage(p, rect, abs(radii));
  float r = quadrantRadius(p, rect, radii);
  if (r > 0) return clamp(0.5 - sdRoundRect(p, rect, r), 0.0, 1.0);
  return areaCoverage(p, rect);
}

// The local point of a frame point, through the inverse of the rows.
float2 localOf(Inst i, float2 s) {
  float3 t0 = i.transform0.xyz;
  float3 t1 = i.transform1.xyz;
  float3 r2 = float3(i.transform2.xy, 1);
  float3 c0 = cross(t1, r2);
  float3 c1 = cross(r2, t0);
  float3 c2 = cross(t0, t1);
  float3 q = c0 * s.x + c1 * s.y + c2;
  return q.xy / q.z;
}

// The value whose sign says inside (negative) or outside.
float localValue(float2 p, float4 rect, float4 radii) {
  if (kContinuous && any(radii < 0)) {
    bool curved;
    return contValue(p, rect, abs(radii), curved);
  }
  return sdRoundRect(p, rect, quadrantRadius(p, rect, abs(radii)));
}

bool perspective(Inst i) { return any(i.transform2.xy != 0); }

// Coverage in local space: transformed shapes are integrated over the device
// pixel with 16 samples near their edges.
float localCoverage(float2 p, float4 rect, float4 radii, bool transformed, float2 frame, Inst i) {
  if (!kTransformed || !transformed) return rectCoverage(p, rect, radii);
  float2 dx;
  float2 dy;
  float reach;
  bool persp = perspective(i);
  if (persp) {
    p = localOf(i, frame);
    dx = localOf(i, frame + float2(0.5, 0.5)) - p;
    dy = localOf(i, frame + float2(0.5, -0.5)) - p;
    reach = 2 * max(abs(dx.x) + abs(dx.y), abs(dy.x) + abs(dy.y));
  } else {
    dx = dfdx(p);
    dy = dfdy(p);
    float2 a = (dx + dy) * 0.5;
    float2 b = (dx - dy) * 0.5;
    reach = 2 * max(abs(a.x) + abs(a.y), abs(b.x) + abs(b.y));
  }
  float v = localValue(p, rect, radii);
  if (v < -reach) return 1;
  if (v > reach) return 0;
  int inside = 0;
  for (int n = 0; n < 4; n++) {
    for (int m = 0; m < 4; m++) {
      float2 o = float2((n + 0.5) / 4 - 0.5, (m + 0.5) / 4 - 0.5);
      float2 q = persp ? localOf(i, frame + o) : p + dx * o.x + dy * o.y;
      if (localValue(q, rect, radii) <= 0) inside++;
    }
  }
  return float(inside) / 16;
}

// The fragment's frame position.
float2 frameOf(VSOut in, Inst i) {
  if (kTransformed && i.transform0.w > 0.5 && perspective(i)) return in.position.xy;
  return in.world.xy / in.world.z;
}

float clipCoverage(VSOut in, Inst i, float2 s, texture2d<float> mask, sampler smp) {
  float mode = i.transform1.w;
  if (mode > 2.5) return 1;
  if (mode < 0.5) return rectCoverage(s, i.clip, i.clipRadii);
  if (mode > 1.5) {
    bool transformed = kTransformed && i.transform0.w > 0.5;
    float local = localCoverage(in.p, i.clip, float4(0), transformed, s, i);
    float2 m = (s - i.clipRadii.xy) / i.clipRadii.zw;
    return local * mask.sample(smp, m, level(0)).a;
  }
  return mask.sample(smp, (s - i.clip.xy) / i.clip.zw, level(0)).a;
}

// An atlas texel: transformed quads stay half a texel inside their cell.
float4 sampleLocal(texture2d<float> t, sampler smp, float2 tc, Inst i, bool transformed) {
  if (transformed) {
    float2 half_ = 0.5 / float2(t.get_width(), t.get_height());
    float2 lo = min(i.uv.xy, i.uv.zw) + half_;
    float2 hi = max(i.uv.xy, i.uv.zw) - half_;
    tc = clamp(tc, lo, hi);
  }
  return t.sample(smp, tc, level(0));
}

float4 sampleImage(texture2d<float> t, sampler smp, float2 tc, float4 uv, bool pixelated,
                   float2 dtex) {
  float2 size = float2(t.get_width(), t.get_height());
  if (pixelated) {
    float2 c = tc * size - 0.5;
    float2 k = floor(c);
    float2 f = clamp((c - k - 0.5) / clamp(dtex * size, 0.00001, 1.0) + 0.5, 0.0, 1.0);
    tc = (k + f + 0.5) / size;
  }
  float2 lo = min(uv.xy, uv.zw);
  float2 hi = max(uv.xy, uv.zw);
  tc = clamp(tc, lo + 0.5 / size, hi - 0.5 / size);
  return t.sample(smp, tc);
}

float4 premul(float4 c) { return float4(c.rgb * c.a, c.a); }

float4 unpremul(float4 c) { return c.a > 0 ? float4(c.rgb / c.a, c.a) : float4(0); }

// Contrast and gamma correction of glyph coverage, as Direct2D blends text.
float textCoverage(float a, float3 c, float contrast, float boost, float4 g) {
  float k = contrast * clamp(3 - 4 * (0.30 * c.r + 0.59 * c.g + 0.11 * c.b), 0.0, 1.0) + boost;
  a = a * (k + 1) / (a * k + 1);
  float f = 0.25 * c.r + 0.5 * c.g + 0.25 * c.b;
  return clamp(a + a * (1 - a) * ((g.x * f + g.y) * a + (g.z * f + g.w)), 0.0, 1.0);
}

#ifndef EFFECT

float3 subpixelCoverage(float3 a, float3 c, float contrast, float boost, float4 g) {
  float k = contrast * clamp(3 - 4 * (0.30 * c.r + 0.59 * c.g + 0.11 * c.b), 0.0, 1.0) + boost;
  a = a * (k + 1) / (a * k + 1);
  return clamp(a + a * (1 - a) * ((g.x * c + g.y) * a + (g.z * c + g.w)), 0.0, 1.0);
}

float erf_(float x) {
  float ax = abs(x);
  float x2 = ax * ax;
  float d = 1 + 0.278393 * ax + 0.230389 * x2 + 0.078108 * x2 * x2;
  float d2 = d * d;
  return sign(x) * (1 - 1 / (d2 * d2));
}

float gaussian(float x, float s) { return exp(-x * x / (2 * s * s)) / (2.50662827463 * s); }

// The horizontal integral of the Gaussian across a row of half-width c.
float shadowX(float x, float c, float s) {
  float k = sqrt(0.5) / s;
  return 0.5 * erf_((x + c) * k) - 0.5 * erf_((x - c) * k);
}

// A blurred rounded box: exact along x, four samples along y.
float boxShadow(float2 p, float4 rect, float s, float4 radii) {
  float r = max(max(abs(radii.x), abs(radii.y)), max(abs(radii.z), abs(radii.w)));
  bool cont = kContinuous && any(radii < 0) && r > 0;
  ContCorner c = contCorner(r, r, r, rect.z, rect.w);
  float2 half_ = rect.zw * 0.5;
  float2 q = p - (rect.xy + half_);
  float from = clamp(-3 * s, q.y - half_.y, q.y + half_.y);
  float to = clamp(3 * s, q.y - half_.y, q.y + half_.y);
  float dy = (to - from) / 4;
  float sum = 0;
  for (int k = 0; k < 4; k++) {
    float yk = from + dy * (float(k) + 0.5);
    float y = q.y - yk;
    float half_w;
    if (cont) {
      float v = half_.y - abs(y);
      half_w = v < c.e ? half_.x - contInset(c, v) : half_.x;
    } else {
      float d = min(half_.y - r - abs(y), 0.0);
      half_w = half_.x - r + sqrt(max(0.0, r * r - d * d));
    }
    sum += shadowX(q.x, half_w, s) * gaussian(yk, s) * dy;
  }
  return sum;
}

float3 toLinear(float3 c) {
  float3 a = abs(c);
  return sign(c) * select(pow((a + 0.055) / 1.055, 2.4), a / 12.92, a <= 0.04045);
}

float3 toSRGB(float3 c) {
  float3 a = abs(c);
  return sign(c) * select(1.055 * pow(a, 1 / 2.4) - 0.055, 12.92 * a, a <= 0.0031308);
}

float3 cbrtSigned(float3 x) { return sign(x) * pow(abs(x), 1.0 / 3); }

float3 oklab(float3 srgb) {
  float3 c = toLinear(srgb);
  float3 lms = cbrtSigned(float3(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b,
                                 0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b,
                                 0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b));
  return float3(0.2104542553 * lms.x + 0.7936177850 * lms.y - 0.0040720468 * lms.z,
                1.9779984951 * lms.x - 2.4285922050 * lms.y + 0.4505937099 * lms.z,
                0.0259040371 * lms.x + 0.7827717662 * lms.y - 0.8086757660 * lms.z);
}

float3 fromOklab(float3 lab) {
  float3 lms = float3(lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z,
                      lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z,
                      lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z);
  lms = lms * lms * lms;
  return toSRGB(float3(4.0767416621 * lms.x - 3.3077115913 * lms.y + 0.2309699292 * lms.z,
                       -1.2684380046 * lms.x + 2.6097574011 * lms.y - 0.3413193965 * lms.z,
                       -0.0041960863 * lms.x - 0.7034186147 * lms.y + 1.7076147010 * lms.z));
}

// Premultiplied colour of an Oklab mix weighted by alpha.
float4 fromLabMix(float3 lab, float alpha, bool wide) {
  if (alpha <= 0) return float4(0);
  float3 rgb = fromOklab(lab / alpha);
  if (!wide) rgb = clamp(rgb, 0.0, 1.0);
  return float4(rgb * alpha, alpha);
}

float4 stopTexel(texture2d<float> stops, int k) {
  return stops.read(uint2(uint(k % 1024), uint(k / 1024)));
}

float4 stopsAt(texture2d<float> stops, float4 c2, float t, bool lab, bool wide) {
  int first = int(c2.x);
  int n = int(c2.y);
  if (n <= 0) return float4(0);
  float4 c0 = stopTexel(stops, 2 * first);
  float4 p0 = stopTexel(stops, 2 * first + 1);
  if (t <= p0.x) return premul(c0);
  float4 cl = stopTexel(stops, 2 * (first + n - 1));
  float4 pl = stopTexel(stops, 2 * (first + n - 1) + 1);
  if (t >= pl.x) return premul(cl);
  int j = 1;
  while (j < n - 1 && !(t < stopTexel(stops, 2 * (first + j) + 1).x)) j++;
  float4 ca = stopTexel(stops, 2 * (first + j - 1));
  float4 pa = stopTexel(stops, 2 * (first + j - 1) + 1);
  float4 cb = stopTexel(stops, 2 * (first + j));
  float4 pb = stopTexel(stops, 2 * (first + j) + 1);
  float f = clamp((t - pa.x) / max(pb.x - pa.x, 0.000001), 0.0, 1.0);
  float alpha = mix(ca.a, cb.a, f);
  if (!lab) return float4(mix(ca.rgb * ca.a, cb.rgb * cb.a, f), alpha);
  return fromLabMix(mix(pa.yzw * ca.a, pb.yzw * cb.a, f), alpha, wide);
}

float4 paint(float2 p, float mode, float4 rect, float4 c1, float4 c2, float4 g, bool wide,
             texture2d<float> stops) {
  if (mode < 0.5) return premul(c1);
  if (mode < 2.5) {
    float2 d = g.zw - g.xy;
    float t = clamp(dot(p - g.xy, d) / max(dot(d, d), 0.0001), 0.0, 1.0);
    float alpha = mix(c1.a, c2.a, t);
    if (mode < 1.5) return float4(mix(c1.rgb * c1.a, c2.rgb * c2.a, t), alpha);
    return fromLabMix(mix(oklab(c1.rgb) * c1.a, oklab(c2.rgb) * c2.a, t), alpha, wide);
  }
  if (mode < 3.5) {
    float s = dot(p - rect.xy, g.xy);
    float phase = s - g.w * floor(s / g.w);
    float cov = clamp(0.5 - min(max(-phase, phase - g.z), g.w - phase), 0.0, 1.0);
    return premul(c1) * cov + premul(c2) * (1 - cov);
  }
  float t;
  if (mode < 5.5) {
    float2 d = g.zw - g.xy;
    t = dot(p - g.xy, d) / max(dot(d, d), 0.0001);
  } else if (mode < 7.5) {
    float2 d = p - g.xy;
    t = fract((atan2(d.x, -d.y) - g.z) / (2 * M_PI_F));
  } else {
    t = length(p - g.xy) / max(g.z, 0.0001);
  }
  bool lab = int(mode + 0.5) % 2 == 1;
  return stopsAt(stops, c2, t, lab, wide);
}

// Dashes along the border side nearest the point: an odd number of dashes
// and gaps of equal length, starting and ending with a dash.
float dash(float2 p, float4 rect, float4 widths) {
  float2 q = p - rect.xy;
  float inf = 1e30;
  float d[4] = {widths.x > 0 ? q.y / widths.x : inf, widths.y > 0 ? (rect.z - q.x) / widths.y : inf,
                widths.z > 0 ? (rect.w - q.y) / widths.z : inf, widths.w > 0 ? q.x / widths.w : inf};
  int side = 0;
  for (int k = 1; k < 4; k++) {
    if (d[k] < d[side]) side = k;
  }
  float s;
  float len;
  float bw;
  if (side == 0) {
    s = q.x;
    len = rect.z;
    bw = widths.x;
  } else if (side == 1) {
    s = q.y;
    len = rect.w;
    bw = widths.y;
  } else if (side == 2) {
    s = rect.z - q.x;
    len = rect.z;
    bw = widths.z;
  } else {
    s = rect.w - q.y;
    len = rect.w;
    bw = widths.w;
  }
  float n = max(1.0, floor((len / (3 * bw) + 1) * 0.5 + 0.5));
  float period = 6 * bw;
  if (n * period <= len) n += 1;
  if ((n - 1) * period > len) n -= 1;
  float seg = len / (2 * n - 1);
  float k = floor(s / seg);
  float f = s - k * seg;
  float edge = min(f, seg - f);
  bool gap = fmod(k, 2.0) > 0.5;
  return clamp(gap ? 0.5 - edge : 0.5 + edge, 0.0, 1.0);
}

fragment PSOut ps(VSOut in [[stage_in]], const device Inst* insts [[buffer(0)]],
                  constant float4& globals [[buffer(1)]], texture2d<float> maskAtlas [[texture(0)]],
                  texture2d<float> colorAtlas [[texture(1)]], texture2d<float> image [[texture(2)]],
                  texture2d<float> clipMask [[texture(4)]], texture2d<float> stops [[texture(9)]],
                  sampler smp [[sampler(0)]]) {
  Inst i = insts[in.inst];
  float2 dtex = fwidth(in.tex);
  float2 p = in.p;
  float2 s = frameOf(in, i);
  bool transformed = kTransformed && i.transform0.w > 0.5;
  bool wide = globals.z > 0.5;
  float kind = i.params.x;
  float4 res = float4(0);
  PSOut out;
  bool own = false;
  if (kPlain && (!kGeneral || (kind < 0.5 && !transformed && i.params.z < 0.5 &&
                               !any(i.uv > 0)))) {
    res = premul(i.color) * rectCoverage(p, i.rect, i.radii);
  } else if (kFill && kind < 0.5) {
    float outer = localCoverage(p, i.rect, i.radii, transformed, s, i);
    bool borderPaint = i.params.y > 1.5;
    float4 pc = paint(p, i.params.z, i.rect, i.color, i.color2, i.grad, wide, stops);
    res = (borderPaint ? premul(i.color) : pc) * outer;
    if (any(i.uv > 0)) {
      float4 w = i.uv;
      float4 innerRect = float4(i.rect.x + w.w, i.rect.y + w.x, i.rect.z - w.w - w.y,
                                i.rect.w - w.x - w.z);
      float inner = innerRect.z > 0 && innerRect.w > 0
                        ? localCoverage(p, innerRect, i.inner, transformed, s, i)
                        : 0.0;
      float bc = clamp(outer - inner, 0.0, 1.0);
      float dashed = i.params.y - (borderPaint ? 2 : 0);
      if (dashed > 0.5) bc *= dash(p, i.rect, w);
      float4 b = (borderPaint ? pc * premul(i.border) : premul(i.border)) * bc;
      res = b + res * (1 - b.a);
    }
  } else if (kShadow && inBand(kind, 1) && i.params.y > 0.5) {
    float hole = 0;
    if (i.uv.z > 0 && i.uv.w > 0) {
      hole = i.params.z > 0 ? boxShadow(p, i.uv, i.params.z, i.inner)
                            : localCoverage(p, i.uv, i.inner, transformed, s, i);
    }
    res = premul(i.color) * localCoverage(p, i.rect, i.radii, transformed, s, i) * (1 - hole);
  } else if (kShadow && inBand(kind, 1)) {
    float sh = i.params.z > 0 ? boxShadow(p, i.rect, i.params.z, i.radii)
                              : localCoverage(p, i.rect, i.radii, transformed, s, i);
    if (i.uv.z > 0 && i.uv.w > 0) sh *= 1 - localCoverage(p, i.uv, i.inner, transformed, s, i);
    res = premul(i.color) * sh;
  } else if (kGlyph && inBand(kind, 2)) {
    float4 c = paint(p, i.params.z, i.rect, i.color, i.color2, i.grad, wide, stops);
    float a = sampleLocal(maskAtlas, smp, in.tex, i, transformed).r;
    float quad = transformed ? localCoverage(p, i.rect, float4(0), true, s, i) : 1.0;
    res = c * textCoverage(a, unpremul(c).rgb, i.inner.x, i.inner.y, i.radii) * quad;
  } else if (kImage && inBand(kind, 3)) {
    float quad = transformed ? localCoverage(p, i.rect, float4(0), true, s, i) : 1.0;
    res = sampleLocal(colorAtlas, smp, in.tex, i, transformed) * i.color.a * quad;
  } else if (kImage && inBand(kind, 4)) {
    float4 c = sampleImage(image, smp, in.tex, i.uv, i.params.z > 0.5, dtex);
    if (i.params.y > 0.5) c.rgb = float3(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);
    c *= float4(i.color.rgb * i.color.a, i.color.a);
    float quad = transformed ? localCoverage(p, i.rect, float4(0), true, s, i) : 1.0;
    res = c * localCoverage(p, i.rect, i.radii, transformed, s, i) * quad;
  } else if (kSubpixel && inBand(kind, 5)) {
    float4 c = paint(p, i.params.z, i.rect, i.color, i.color2, i.grad, wide, stops);
    float3 straight = unpremul(c).rgb;
    float3 a = sampleLocal(colorAtlas, smp, in.tex, i, transformed).rgb;
    float clip = clipCoverage(in, i, s, clipMask, smp) * i.params.w;
    if (transformed) {
      float g = (a.r + a.g + a.b) / 3;
      float quad = localCoverage(p, i.rect, float4(0), true, s, i);
      res = c * textCoverage(g, straight, i.inner.x, i.inner.y, i.radii) * quad * clip;
      out.color = res;
      out.alpha = float4(res.a);
    } else {
      float3 w = subpixelCoverage(a, straight, i.inner.x, i.inner.y, i.radii) * c.a * clip;
      float wa = (w.r + w.g + w.b) / 3;
      out.color = float4(straight * w, wa);
      out.alpha = float4(w, wa);
    }
    own = true;
  }
  if (!own) {
    out.color = res * clipCoverage(in, i, s, clipMask, smp) * i.params.w;
    out.alpha = float4(out.color.a);
  }
  return out;
}

// The parameters of one backdrop pass.
struct Pass {
  int2 origin;
  int2 limit;
  int2 shift;
  int2 dir;
  int down;
  int radius;
  float sigma;
  int mode;
};

struct PassOut {
  float4 position [[position]];
};

vertex PassOut passVS(uint vid [[vertex_id]]) {
  float2 corner = float2(float(vid & 1), float(vid >> 1));
  PassOut out;
  out.position = float4(corner * 2 - 1, 0, 1);
  return out;
}

// The average of down x down frame pixels for each texel.
fragment float4 down(PassOut in [[stage_in]], texture2d<float> src [[texture(0)]],
                     constant Pass& pass [[buffer(0)]]) {
  int2 t = int2(in.position.xy);
  int2 o = pass.origin + t * pass.down;
  float4 sum = float4(0);
  for (int y = 0; y < pass.down; y++) {
    for (int x = 0; x < pass.down; x++) {
      int2 q = o + int2(x, y);
      if ((pass.mode & 1) != 0 && any(q > pass.limit)) continue;
      q = min(q, pass.limit) - pass.shift;
      sum += src.read(uint2(q));
    }
  }
  return sum / float(pass.down * pass.down);
}

// One direction of a separable Gaussian (or box, for sigma 0) blur.
fragment float4 blur(PassOut in [[stage_in]], texture2d<float> src [[texture(0)]],
                     constant Pass& pass [[buffer(0)]]) {
  int2 t = int2(in.position.xy);
  float4 sum = float4(0);
  float weights = 0;
  for (int o = -pass.radius; o <= pass.radius; o++) {
    float w = pass.sigma > 0 ? exp(-float(o * o) / (2 * pass.sigma * pass.sigma)) : 1.0;
    weights += w;
    int2 q = t + pass.dir * o;
    if (any(q < 0) || any(q > pass.limit)) {
      if ((pass.mode & 1) != 0) continue;
      q = clamp(q, int2(0), pass.limit);
    }
    sum += src.read(uint2(q)) * w;
  }
  return sum / weights;
}

#endif
