// The effect head: what an effect body reads of its instance, and helpers
// for reading the backdrop. An effect library is "#define EFFECT", the
// renderer's shader source, this head, the effect's source and the tail.

// The instance as an effect sees it.
struct Effect {
  float4 rect;   // x, y, width, height in local pixels
  float4 radii;  // magnitudes: top-left, top-right, bottom-right, bottom-left
  float4 p0;
  float4 p1;
  float4 p2;
  float4 p3;
  float4 p4;
  float4 area;  // where the backdrop area starts in the frame, and its size in texels
  float down;   // the backdrop's down-sampling factor
  bool wide;    // the target keeps colours outside sRGB, in extended sRGB
  float3 t0;    // the local-to-frame rows
  float3 t1;
  float3 t2;
};

// A local point in the frame.
float2 effectFrame(Effect e, float2 p) {
  float3 q = float3(p, 1);
  float w = max(dot(e.t2, q), 0.000001);
  return float2(dot(e.t0, q), dot(e.t1, q)) / w;
}

// A backdrop texel, the coordinates clamped into the texture.
float4 backdropTexel(Effect e, texture2d<float> backdrop, int2 t) {
  int2 size = int2(e.area.zw);
  return backdrop.read(uint2(clamp(t, int2(0), size - 1)));
}

// The backdrop's premultiplied colour at a local point, bilinearly between
// the four texels around it.
float3 sampleBackdrop(Effect e, texture2d<float> backdrop, float2 p) {
  float2 uv = (effectFrame(e, p) - e.area.xy) / e.down - 0.5;
  float2 k = floor(uv);
  float2 f = uv - k;
  int2 t = int2(k);
  float4 a = backdropTexel(e, backdrop, t);
  float4 b = backdropTexel(e, backdrop, t + int2(1, 0));
  float4 c = backdropTexel(e, backdrop, t + int2(0, 1));
  float4 d = backdropTexel(e, backdrop, t + int2(1, 1));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y).rgb;
}

// effect
// The effect tail: the effect's colour times the shape's (or the glyph
// mask's) coverage, the clip's and the op's opacity.

fragment PSOut effect_ps(VSOut in [[stage_in]], const device Inst* insts [[buffer(0)]],
                         constant float4& globals [[buffer(1)]],
                         texture2d<float> maskAtlas [[texture(0)]],
                         texture2d<float> backdrop [[texture(3)]],
                         texture2d<float> clipMask [[texture(4)]], sampler smp [[sampler(0)]]) {
  Inst i = insts[in.inst];
  bool transformed = kTransformed && i.transform0.w > 0.5;
  bool masked = i.params.y > 0.5;
  float2 s = frameOf(in, i);
  Effect e;
  e.rect = masked ? float4(i.grad.xy, i.rect.zw) : i.rect;
  e.radii = masked ? float4(0) : abs(i.radii);
  e.p0 = i.inner;
  e.p1 = i.color;
  e.p2 = i.color2;
  e.p3 = i.border;
  e.p4 = i.grad;
  e.area = i.uv;
  e.down = i.params.z;
  e.wide = globals.z > 0.5;
  e.t0 = transformed ? i.transform0.xyz : float3(1, 0, 0);
  e.t1 = transformed ? i.transform1.xyz : float3(0, 1, 0);
  e.t2 = transformed ? float3(i.transform2.xy, 1) : float3(0, 0, 1);
  float4 c = effect(in.p, e, backdrop);
  float cover;
  if (masked) {
    float a = sampleLocal(maskAtlas, smp, in.tex, i, transformed).r;
    float quad = transformed ? localCoverage(in.p, i.rect, float4(0), true, s, i) : 1.0;
    cover = textCoverage(a, unpremul(c).rgb, i.inner.x, i.inner.y, i.radii) * quad;
  } else {
    cover = localCoverage(in.p, i.rect, i.radii, transformed, s, i);
  }
  PSOut out;
  out.color = c * cover * clipCoverage(in, i, s, clipMask, smp) * i.params.w;
  out.alpha = float4(out.color.a);
  return out;
}
