#include "ui/veiled_slides.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tovrik::launcher {
namespace {

// The vertex stage is ImGui's own; the fragment stage samples the slides and lays the veil's
// colour over them at its alpha, as blending the layers would.
const char* const kVertexSource = R"(
uniform mat4 ProjMtx;
in vec2 Position;
in vec2 UV;
in vec4 Color;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
  Frag_UV = UV;
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0.0, 1.0);
}
)";

// Two forms: with the next slide fading in, and without it (a software renderer samples both
// pictures whenever the program names both, even where a branch would skip one).
const char* const kFragmentSource = R"(
uniform sampler2D Shown;
uniform sampler2D Next;
uniform float Fade;
uniform vec2 NextScale;
uniform vec2 NextOffset;
in vec2 Frag_UV;
in vec4 Frag_Color;
out vec4 Out_Color;
void main() {
  vec3 slide = texture(Shown, Frag_UV).rgb;
#ifdef FADING
  slide = mix(slide, texture(Next, Frag_UV * NextScale + NextOffset).rgb, Fade);
#endif
  Out_Color = vec4(mix(slide, Frag_Color.rgb, Frag_Color.a), 1.0);
}
)";

// Our attribute locations, bound before linking.
constexpr GLuint kPosition = 0, kUv = 1, kColour = 2;

// The GL 2+ entry points the pass needs, from the context (Windows' opengl32 exports GL 1.1 only).
struct Functions {
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLGETSHADERIVPROC getShaderiv = nullptr;
  PFNGLDELETESHADERPROC deleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLGETUNIFORMFVPROC getUniformfv = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLUNIFORM1FPROC uniform1f = nullptr;
  PFNGLUNIFORM2FPROC uniform2f = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;

  template <class Pointer>
  static bool load(Pointer& pointer, const char* name) {
    pointer = reinterpret_cast<Pointer>(SDL_GL_GetProcAddress(name));
    return pointer != nullptr;
  }

  bool loadAll() {
    return load(createShader, "glCreateShader") && load(shaderSource, "glShaderSource") &&
           load(compileShader, "glCompileShader") && load(getShaderiv, "glGetShaderiv") &&
           load(deleteShader, "glDeleteShader") && load(createProgram, "glCreateProgram") &&
           load(attachShader, "glAttachShader") && load(bindAttribLocation, "glBindAttribLocation") &&
           load(linkProgram, "glLinkProgram") && load(getProgramiv, "glGetProgramiv") &&
           load(deleteProgram, "glDeleteProgram") && load(useProgram, "glUseProgram") &&
           load(getUniformLocation, "glGetUniformLocation") && load(getUniformfv, "glGetUniformfv") &&
           load(uniform1i, "glUniform1i") && load(uniform1f, "glUniform1f") && load(uniform2f, "glUniform2f") &&
           load(uniformMatrix4fv, "glUniformMatrix4fv") &&
           load(enableVertexAttribArray, "glEnableVertexAttribArray") &&
           load(vertexAttribPointer, "glVertexAttribPointer") && load(activeTexture, "glActiveTexture");
  }
};

// One form of the program, with its uniforms' locations.
struct Variant {
  GLuint id = 0;
  GLint projection = -1, shown = -1, next = -1, fade = -1, nextScale = -1, nextOffset = -1;
};

// The programs of one GL context. A window's context lives as long as the window; a new context
// (another window) gets its own programs, and the old ones went with their context.
struct Program {
  SDL_GLContext context = nullptr;
  bool tried = false;
  bool built = false;
  Variant plain, fading;
  Functions gl;
};

Program program;
// The pass of the frame being built, read when its draw lists are rendered.
VeiledSlides pending;

GLuint compiled(const Functions& gl, GLenum stage, const char* defines, const char* source) {
  const GLuint shader = gl.createShader(stage);
  if (shader == 0) return 0;
  const char* parts[] = {"#version 130\n", defines, source};
  gl.shaderSource(shader, 3, parts, nullptr);
  gl.compileShader(shader);
  GLint ok = GL_FALSE;
  gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  gl.deleteShader(shader);
  return 0;
}

bool build(const Functions& gl, Variant& variant, const char* defines) {
  const GLuint vertex = compiled(gl, GL_VERTEX_SHADER, defines, kVertexSource);
  const GLuint fragment = compiled(gl, GL_FRAGMENT_SHADER, defines, kFragmentSource);
  if (vertex != 0 && fragment != 0) {
    variant.id = gl.createProgram();
    gl.attachShader(variant.id, vertex);
    gl.attachShader(variant.id, fragment);
    gl.bindAttribLocation(variant.id, kPosition, "Position");
    gl.bindAttribLocation(variant.id, kUv, "UV");
    gl.bindAttribLocation(variant.id, kColour, "Color");
    gl.linkProgram(variant.id);
    GLint linked = GL_FALSE;
    gl.getProgramiv(variant.id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      gl.deleteProgram(variant.id);
      variant.id = 0;
    }
  }
  // Attached shaders live on with the program; the names go now.
  if (vertex != 0) gl.deleteShader(vertex);
  if (fragment != 0) gl.deleteShader(fragment);
  if (variant.id == 0) return false;
  variant.projection = gl.getUniformLocation(variant.id, "ProjMtx");
  variant.shown = gl.getUniformLocation(variant.id, "Shown");
  variant.next = gl.getUniformLocation(variant.id, "Next");
  variant.fade = gl.getUniformLocation(variant.id, "Fade");
  variant.nextScale = gl.getUniformLocation(variant.id, "NextScale");
  variant.nextOffset = gl.getUniformLocation(variant.id, "NextOffset");
  return true;
}

bool build(Program& p) {
  return p.gl.loadAll() && build(p.gl, p.plain, "") && build(p.gl, p.fading, "#define FADING 1\n");
}

// Runs as a draw command: takes the projection from the renderer's program (the one in use), then
// switches to the pass's program (with the next slide while it fades in) and its vertex layout,
// without blending.
void switchToPass(const ImDrawList*, const ImDrawCmd*) {
  const Functions& gl = program.gl;
  GLint rendererProgram = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &rendererProgram);
  float projection[16] = {};
  if (rendererProgram != 0) {
    const GLint location = gl.getUniformLocation(static_cast<GLuint>(rendererProgram), "ProjMtx");
    if (location >= 0) gl.getUniformfv(static_cast<GLuint>(rendererProgram), location, projection);
  }
  const bool fading = pending.next != nullptr && pending.fade > 0;
  const Variant& variant = fading ? program.fading : program.plain;
  gl.useProgram(variant.id);
  gl.uniformMatrix4fv(variant.projection, 1, GL_FALSE, projection);
  gl.uniform1i(variant.shown, 0);
  if (fading) {
    gl.uniform1i(variant.next, 1);
    gl.uniform1f(variant.fade, pending.fade);
    gl.uniform2f(variant.nextScale, pending.nextScale.x, pending.nextScale.y);
    gl.uniform2f(variant.nextOffset, pending.nextOffset.x, pending.nextOffset.y);
    // The shown slide comes on unit 0 with the triangles' own texture; the next one on unit 1.
    gl.activeTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(pending.next)));
    gl.activeTexture(GL_TEXTURE0);
  }
  // The renderer's vertex buffer is bound; its vertices feed our locations.
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  gl.enableVertexAttribArray(kPosition);
  gl.enableVertexAttribArray(kUv);
  gl.enableVertexAttribArray(kColour);
  gl.vertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
  gl.vertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
  gl.vertexAttribPointer(kColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                         reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
  glDisable(GL_BLEND);
}

}  // namespace

bool veiledSlidesAvailable() {
  const SDL_GLContext context = SDL_GL_GetCurrentContext();
  if (context == nullptr) return false;
  if (program.context != context) {
    program = Program();
    program.context = context;
  }
  if (!program.tried) {
    program.tried = true;
    program.built = build(program);
    if (!program.built) {
      std::fprintf(stderr, "The background is drawn in layers: this GL context cannot build its one-pass program.\n");
      std::fflush(stderr);
    }
  }
  return program.built;
}

void releaseVeiledSlides() {
  if (program.context == nullptr || program.context != SDL_GL_GetCurrentContext()) return;
  if (program.plain.id != 0) program.gl.deleteProgram(program.plain.id);
  if (program.fading.id != 0) program.gl.deleteProgram(program.fading.id);
  program = Program();
}

void beginVeiledSlides(ImDrawList* list, const VeiledSlides& slides) {
  pending = slides;
  list->AddCallback(switchToPass, nullptr);
}

void endVeiledSlides(ImDrawList* list) { list->AddCallback(ImDrawCallback_ResetRenderState, nullptr); }

}  // namespace tovrik::launcher
