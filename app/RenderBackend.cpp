/*
 * Chooses the Qt Quick scene-graph backend and returns one line that describes the choice. If
 * QT_QUICK_BACKEND is set, the code leaves the choice to it. Otherwise it makes a short-lived
 * OpenGL context on an offscreen surface to read GL_RENDERER. It switches to the software backend
 * when no context can be made current, or when the renderer name matches a software rasterizer.
 * The returned text only describes the choice; the backend switch is the side effect.
 */
#include "app/RenderBackend.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace RenderBackend {

bool isSoftwareRasterizer(const QString &glRenderer) {
  static const char *const kSoftwareRenderers[] = {
      "llvmpipe", "softpipe", "swrast", "Software Rasterizer", "Apple Software Renderer", "GDI Generic",
      "Microsoft Basic Render Driver",
  };
  // The match is a case-insensitive substring test, so any renderer string that contains
  // "llvmpipe" anywhere counts as software.
  for (const char *name : kSoftwareRenderers) {
    if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

QString choose() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    return QStringLiteral("Scene graph: %1 (from QT_QUICK_BACKEND)").arg(qEnvironmentVariable("QT_QUICK_BACKEND"));

  QString renderer;
  {
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (context.create() && surface.isValid() && context.makeCurrent(&surface)) {
      renderer = QString::fromLatin1(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)));
      context.doneCurrent();
    }
  }
  // An empty name covers every failure of context creation, surface validity or makeCurrent.
  if (renderer.isEmpty()) {
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return QStringLiteral("Scene graph: software (no OpenGL context)");
  }
  if (isSoftwareRasterizer(renderer)) {
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return QStringLiteral("Scene graph: software (OpenGL is emulated by %1)").arg(renderer);
  }
  return QStringLiteral("Scene graph: OpenGL on %1").arg(renderer);
}

}  // namespace RenderBackend
