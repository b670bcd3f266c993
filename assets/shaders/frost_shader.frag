// The frost overlay: one full-screen pass over the rendered frame.
// _BlendAmount 0 leaves every pixel exactly as rendered; 1 covers the whole
// screen in frost. The frost picture's alpha is its density: the densest
// parts (the edges) freeze first, and _EdgeSharpness sets how hard the
// border between frozen and clear is. _Distortion bends the image behind
// the ice along the normal map; _SeeThroughness is how much of the image
// shows through the ice.
#version 120

uniform sampler2D texture;
uniform sampler2D _BlendTex;
uniform sampler2D _BumpMap;
uniform float _BlendAmount;
uniform float _EdgeSharpness;
uniform float _SeeThroughness;
uniform float _Distortion;

void main() {
  vec2 uv = gl_TexCoord[0].xy;
  vec4 frost = texture2D(_BlendTex, uv);
  vec3 normal = texture2D(_BumpMap, uv).rgb * 2.0 - 1.0;

  float amount = clamp(_BlendAmount, 0.0, 1.0);
  float reach = frost.a + amount * 1.5 - 1.0;
  float cover = clamp(reach * (1.0 + max(_EdgeSharpness, 0.0) * 4.0), 0.0, 1.0);
  cover *= step(0.0001, amount);

  vec2 bent = uv + normal.xy * (_Distortion * 0.06 * cover);
  vec3 behind = texture2D(texture, bent).rgb;
  float light = clamp(dot(normalize(normal + vec3(0.0, 0.0, 0.6)), normalize(vec3(-0.4, 0.5, 0.8))), 0.0, 1.0);
  vec3 ice = mix(vec3(0.78, 0.88, 0.98), vec3(1.0), frost.rgb * 0.35 + light * 0.45);
  vec3 frosted = mix(ice, behind * vec3(0.85, 0.95, 1.08), clamp(_SeeThroughness, 0.0, 1.0));

  vec4 original = texture2D(texture, uv);
  gl_FragColor = vec4(mix(original.rgb, frosted, cover), original.a);
}
