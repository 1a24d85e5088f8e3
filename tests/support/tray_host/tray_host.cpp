// vantrel_tray_host: a notification area for tests on a bare X server
// (Xvfb has none), and a picture of the whole screen.
//
//   vantrel_tray_host                  a panel along the bottom of the
//                                      default screen, kept above the other
//                                      windows and left out of the work area
//                                      (_NET_WORKAREA) as a desktop's panel
//                                      is; owns the system-tray selection
//                                      and docks every icon that asks
//                                      (XEMBED) at the panel's right end;
//                                      prints "ready" once it owns the
//                                      selection, then "docked 0x..." and
//                                      "gone 0x..." per icon; runs until
//                                      killed.
//   vantrel_tray_host --capture FILE   saves the whole screen as a PNG.
//
// Test code only: no window manager, no balloons of its own (Qt draws its
// balloon tips itself once its icon is docked).
// Qt first: the X headers define names (Bool, Status) that Qt's own use.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kPanelHeight = 32, kIconSize = 24, kIconGap = 4;
constexpr long kRequestDock = 0, kEmbeddedNotify = 0;
constexpr unsigned long kStripColour = 0x303030;

int capture(const char* path) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "vantrel_tray_host: no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* shot = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!shot) {
    std::fprintf(stderr, "vantrel_tray_host: the screen cannot be read\n");
    XCloseDisplay(display);
    return 1;
  }
  QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
  for (int y = 0; y < attributes.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < attributes.width; ++x) line[x] = 0xff000000u | (XGetPixel(shot, x, y) & 0xffffffu);
  }
  XDestroyImage(shot);
  XCloseDisplay(display);
  if (!picture.save(QString::fromLocal8Bit(path), "PNG")) {
    std::fprintf(stderr, "vantrel_tray_host: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

void sendMessage(Display* display, Window to, Atom type, long mask, std::initializer_list<long> data) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  int i = 0;
  for (long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(display, to, False, mask, &event);
}

int serve() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "vantrel_tray_host: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  char selectionName[32];
  std::snprintf(selectionName, sizeof selectionName, "_NET_SYSTEM_TRAY_S%d", screen);
  const Atom selection = XInternAtom(display, selectionName, False);
  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom manager = XInternAtom(display, "MANAGER", False);
  const Atom orientation = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);
  const Atom visual = XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False);
  const Atom xembed = XInternAtom(display, "_XEMBED", False);
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);

  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = kStripColour;
  const Window strip =
      XCreateWindow(display, root, 0, height - kPanelHeight, static_cast<unsigned>(width), kPanelHeight, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  const long area[] = {0, 0, width, height - kPanelHeight};
  XChangeProperty(display, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  const long horizontal = 0;
  XChangeProperty(display, strip, orientation, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&horizontal), 1);
  const long visualId = static_cast<long>(XVisualIDFromVisual(DefaultVisual(display, screen)));
  XChangeProperty(display, strip, visual, XA_VISUALID, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&visualId), 1);
  XSelectInput(display, strip, SubstructureNotifyMask);
  // Every window mapped later goes below the panel.
  XSelectInput(display, root, SubstructureNotifyMask);
  XMapRaised(display, strip);

  XSetSelectionOwner(display, selection, strip, CurrentTime);
  if (XGetSelectionOwner(display, selection) != strip) {
    std::fprintf(stderr, "vantrel_tray_host: another tray owns %s\n", selectionName);
    return 1;
  }
  sendMessage(display, root, manager, StructureNotifyMask,
              {CurrentTime, static_cast<long>(selection), static_cast<long>(strip)});
  XFlush(display);
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<Window> icons;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && event.xclient.message_type == opcode &&
        event.xclient.data.l[1] == kRequestDock) {
      const auto icon = static_cast<Window>(event.xclient.data.l[2]);
      icons.push_back(icon);
      const int x = width - static_cast<int>(icons.size()) * (kIconSize + kIconGap);
      XReparentWindow(display, icon, strip, x, (kPanelHeight - kIconSize) / 2);
      XResizeWindow(display, icon, kIconSize, kIconSize);
      XMapRaised(display, icon);
      sendMessage(display, icon, xembed, NoEventMask,
                  {CurrentTime, kEmbeddedNotify, 0, static_cast<long>(strip), 0});
      XFlush(display);
      std::printf("docked 0x%lx\n", icon);
      std::fflush(stdout);
    } else if (event.type == MapNotify && event.xmap.event == root && event.xmap.window != strip) {
      XRaiseWindow(display, strip);
      XFlush(display);
    } else if (event.type == DestroyNotify || (event.type == UnmapNotify && event.xunmap.event == strip)) {
      // An icon leaving the root for the panel is unmapped there first: only
      // an unmap inside the panel, or the end of the window, is a goodbye.
      const Window gone = event.type == DestroyNotify ? event.xdestroywindow.window : event.xunmap.window;
      for (auto it = icons.begin(); it != icons.end(); ++it) {
        if (*it != gone) continue;
        icons.erase(it);
        std::printf("gone 0x%lx\n", gone);
        std::fflush(stdout);
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--capture") == 0) return capture(argv[2]);
  if (argc == 1) return serve();
  std::fprintf(stderr, "usage: vantrel_tray_host [--capture FILE]\n");
  return 2;
}
