#ifndef KEL_FRAMERESOURCES_H
#define KEL_FRAMERESOURCES_H

class QIcon;

namespace kel {

// Registers the compiled-in pictures of the resources library (":/images/...",
// ":/kelui/..."). A static library's resources are only linked in when something calls
// its initializer; the frame's classes call this before they load a picture. Safe to
// call any number of times.
void initFrameResources();

// The program's icon in every size it is drawn in (16 to 256 pixels): the same picture as
// the desktop's icon theme files and, at 16 pixels, as ":/images/skr.png".
QIcon applicationIcon();

} // namespace kel

#endif // KEL_FRAMERESOURCES_H
