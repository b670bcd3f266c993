/*
 * Turns lists of coloured, textured triangles into WebGL draw calls through one shader program and
 * one vertex buffer. Init has to succeed on a current GL context before anything else is called,
 * since it makes the program, the buffer and the white texel. A pass then sets its transform,
 * which stays in the program's uniforms until the next one, and calls Draw for each run of
 * triangles that shares a texture. Draw sets its own texture, blending and vertex layout each
 * time, so callers need not restore those between calls.
 */
#include "platform/render/browser/GlBatch.h"

#include <string>

namespace eggfall {

namespace {
// Each row of the affine map is dotted with (x, y, 1), so the row's third component is the
// translation. Texels become 0..1 coordinates here, which lets callers work in whole texels.
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texel;
attribute vec4 a_color;
uniform vec3 u_row0;
uniform vec3 u_row1;
uniform vec2 u_texelSize;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  vec3 p = vec3(a_position, 1.0);
  gl_Position = vec4(dot(u_row0, p), dot(u_row1, p), 0.0, 1.0);
  v_uv = a_texel * u_texelSize;
  v_color = a_color;
}
)";

// GLSL ES gives fragment shaders no default float precision, so without the precision line this
// would not compile.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// Returns 0 on failure, after copying the log into `error` when the caller passed one; the log is
// cut to fit 1024 bytes.
GLuint Compile(GLenum kind, const char* source, std::string* error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error)
      *error = log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}
}  // namespace

GlTexture UploadTexture(const std::uint8_t* rgba, int width, int height) {
  GlTexture t;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  // The default minifying filter reads mipmaps, and none are made here; without this line the
  // texture would be incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return t;
}

bool GlBatch::Init(std::string* error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
  if (!vs || !fs)
    return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    if (error)
      *error = log;
    return false;
  }
  position_ = glGetAttribLocation(program_, "a_position");
  texel_ = glGetAttribLocation(program_, "a_texel");
  color_ = glGetAttribLocation(program_, "a_color");
  transformRow0_ = glGetUniformLocation(program_, "u_row0");
  transformRow1_ = glGetUniformLocation(program_, "u_row1");
  texelSize_ = glGetUniformLocation(program_, "u_texelSize");
  sampler_ = glGetUniformLocation(program_, "u_texture");
  glGenBuffers(1, &buffer_);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = UploadTexture(white, 1, 1);
  // Uniforms belong to the program in use, so it is selected first. The sampler stays on unit 0,
  // the unit Draw binds its texture to.
  glUseProgram(program_);
  glUniform1i(sampler_, 0);
  return true;
}

void GlBatch::SetTransform(float ax, float bx, float cx, float ay, float by, float cy) {
  glUseProgram(program_);
  glUniform3f(transformRow0_, ax, bx, cx);
  glUniform3f(transformRow1_, ay, by, cy);
}

void GlBatch::SetPixelTransform(float width, float height) {
  // For a 720 x 1280 picture, x 0 maps to -1 and x 720 to 1, while y 0 maps to 1 and y 1280 to -1;
  // the negative y factor does the flip.
  SetTransform(2 / width, 0, -1, 0, -2 / height, 1);
}

void GlBatch::Draw(const GlTexture* texture, const std::vector<GlVertex>& vertices, GlBlend blend) {
  if (vertices.empty())
    return;
  // A texture whose name is 0 counts as none. The reference matters: the test below compares
  // addresses to recognise the white texel.
  const GlTexture& t = texture && texture->id ? *texture : white_;
  glUseProgram(program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.id);
  // Plain quads sample the white texel's centre whatever their texels say.
  if (&t == &white_)
    glUniform2f(texelSize_, 0, 0);
  else
    glUniform2f(texelSize_, 1.0f / static_cast<float>(t.width),
                1.0f / static_cast<float>(t.height));
  if (blend == GlBlend::Alpha) {
    glEnable(GL_BLEND);
    // As the desktop's alpha blending: colour over, alpha accumulated.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // The buffer must be bound before the attribute pointers are set, because they record the bound
  // buffer and treat their last argument as a byte offset into it.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GlVertex)),
               vertices.data(), GL_STREAM_DRAW);
  const GLsizei stride = sizeof(GlVertex);
  glEnableVertexAttribArray(static_cast<GLuint>(position_));
  glVertexAttribPointer(static_cast<GLuint>(position_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(GlVertex, x)));
  glEnableVertexAttribArray(static_cast<GLuint>(texel_));
  glVertexAttribPointer(static_cast<GLuint>(texel_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(GlVertex, u)));
  glEnableVertexAttribArray(static_cast<GLuint>(color_));
  // Normalised, so a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(static_cast<GLuint>(color_), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(GlVertex, r)));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++drawCalls_;
}

}  // namespace eggfall
