#ifndef KEL_FRAMERESOURCES_H
#define KEL_FRAMERESOURCES_H

namespace kel {

// Registers the compiled-in pictures of the resources library (":/images/...",
// ":/kelui/..."). A static library's resources are only linked in when something calls
// its initializer; the frame's classes call this before they load a picture. Safe to
// call any number of times.
void initFrameResources();

} // namespace kel

#endif // KEL_FRAMERESOURCES_H
