/*
 * Fills the table of dialog entries with the Studio's own functions and keeps one mutable copy of
 * it for the whole process. Callers go through the reference from bindingServices(), so an entry
 * replaced there takes effect at the next call through it. realBindingServices() builds a fresh
 * table each time and leaves the shared one untouched.
 */
#include "studio/property/bindingservices.h"

#include "studio/frameeditors/receiveframeeditor.h"
#include "studio/previews/sendpreviewdialog.h"
#include "studio/templates/frametemplatelibrary.h"
#include "studio/templates/grouptemplatemenu.h"
#include "studio/templates/templatechoices.h"
#include "studio/templates/templateedits.h"
#include "studio/templates/templateimpact.h"
#include "studio/workspace/pointdialogs.h"

namespace vtl {

BindingServices realBindingServices()
{
    BindingServices services;
    services.editDevicePoint = editDevicePoint;
    services.editReceiveTemplateSelection = editReceiveTemplateSelection;
    services.editProjectFrameTemplate = editProjectFrameTemplate;
    services.editReceiveFrameFormat = editReceiveFrameFormat;
    services.editFrameTemplateLibrary = editFrameTemplateLibrary;
    services.reviewTemplateSwitch = reviewTemplateSwitch;
    services.chooseGroupTemplate = chooseGroupTemplate;
    services.openHexFramePreview = openHexFramePreview;
    services.openHexGroupPreview = openHexGroupPreview;
    services.showTextParsePreview = showTextParsePreview;
    services.openSendPreview = openSendPreview;
    services.openFrameTemplateEditor = openFrameTemplateEditor;
    return services;
}

BindingServices &bindingServices()
{
    // Built on the first call; assigning realBindingServices() through the returned reference
    // undoes replaced entries.
    static BindingServices services = realBindingServices();
    return services;
}

} // namespace vtl
