#ifndef KEL_SINGLETONS_H
#define KEL_SINGLETONS_H

#include <vector>

namespace kel {

// The process-wide objects created on first use (SKRSettings::instance(),
// SKRDbMgr::instance()) hold Qt objects, a database connection and table models. Left to the
// end of the process they would be destroyed after the application object, when Qt has
// already torn down what they use. Each registers its destroy function here when it is
// created; main() and the tests' main call destroyAll() after the event loop, while the
// application object still exists. instance() works again afterwards and creates a new object.
//
// Header only, so that the tests' main can call it whatever libraries a test links.
class Singletons
{
public:
    using DestroyFunction = void (*)();

    // Registers the function that destroys a process-wide object just created.
    static void add(DestroyFunction destroy) { functions().push_back(destroy); }

    // Destroys every registered object, the newest first, as the end of the process would.
    static void destroyAll()
    {
        std::vector<DestroyFunction> &all = functions();
        while (!all.empty()) {
            const DestroyFunction destroy = all.back();
            all.pop_back();
            destroy();
        }
    }

private:
    static std::vector<DestroyFunction> &functions()
    {
        static std::vector<DestroyFunction> registered;
        return registered;
    }
};

} // namespace kel

#endif // KEL_SINGLETONS_H
