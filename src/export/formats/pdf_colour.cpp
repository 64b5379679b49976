// Declares a PDF's colours as sRGB. Qt's PDF writer paints in DeviceRGB,
// which a print workflow may read as any RGB; the figure's colours are sRGB
// values, so the file says so three ways that readers and preflight checks
// look for: an sRGB output intent, DefaultRGB in every page's resources (so
// that DeviceRGB operators are read as sRGB), and the images and named
// colour spaces as ICCBased sRGB.

#include "export/formats/pdf_colour.h"

#include <exception>
#include <new>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace virelle::exporting {

namespace {

bool is_device_rgb(QPDFObjectHandle h)
{
    return h.isName() && h.getName() == "/DeviceRGB";
}

// The values of a /ColorSpace resource dictionary that name DeviceRGB, and
// the patterns painted in it ([/Pattern /DeviceRGB], Qt's brushes).
void retag_colour_spaces(QPDFObjectHandle colour_spaces, const QPDFObjectHandle& srgb)
{
    if (!colour_spaces.isDictionary())
        return;
    for (const auto& key : colour_spaces.getKeys()) {
        QPDFObjectHandle space = colour_spaces.getKey(key);
        if (is_device_rgb(space))
            colour_spaces.replaceKey(key, srgb);
        else if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isNameAndEquals("/Pattern")
                 && is_device_rgb(space.getArrayItem(1)))
            space.setArrayItem(1, srgb);
    }
}

void retag_resources(QPDFObjectHandle resources, const QPDFObjectHandle& srgb)
{
    if (!resources.isDictionary())
        return;
    if (!resources.hasKey("/ColorSpace"))
        resources.replaceKey("/ColorSpace", QPDFObjectHandle::newDictionary());
    QPDFObjectHandle colour_spaces = resources.getKey("/ColorSpace");
    retag_colour_spaces(colour_spaces, srgb);
    if (colour_spaces.isDictionary())
        colour_spaces.replaceKey("/DefaultRGB", srgb);
}

} // namespace

bool tag_pdf_as_srgb(QByteArray& pdf_bytes, std::span<const unsigned char> icc_v2, std::string& error)
try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(false);
    pdf.processMemoryFile("figure", pdf_bytes.constData(), static_cast<size_t>(pdf_bytes.size()));

    QPDFObjectHandle profile = QPDFObjectHandle::newStream(
        &pdf, std::string(reinterpret_cast<const char*>(icc_v2.data()), icc_v2.size()));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    profile.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName("/DeviceRGB"));
    QPDFObjectHandle srgb = QPDFObjectHandle::newArray();
    srgb.appendItem(QPDFObjectHandle::newName("/ICCBased"));
    srgb.appendItem(profile);
    srgb = pdf.makeIndirectObject(srgb);

    // Every indirect object: images anywhere (pages, patterns, forms) and
    // resource dictionaries wherever Qt put them.
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (object.isStream()) {
            QPDFObjectHandle dict = object.getDict();
            if (dict.getKey("/Subtype").isNameAndEquals("/Image") && is_device_rgb(dict.getKey("/ColorSpace")))
                dict.replaceKey("/ColorSpace", srgb);
            if (dict.hasKey("/Resources"))
                retag_resources(dict.getKey("/Resources"), srgb);
        } else if (object.isDictionary()) {
            if (object.getKey("/Type").isNameAndEquals("/Page") || object.hasKey("/PatternType"))
                retag_resources(object.getKey("/Resources"), srgb);
        }
    }

    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    intent.replaceKey("/DestOutputProfile", profile);
    QPDFObjectHandle intents = QPDFObjectHandle::newArray();
    intents.appendItem(pdf.makeIndirectObject(intent));
    pdf.getRoot().replaceKey("/OutputIntents", intents);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Qt's streams stay as they are (recompressing the colour field would
    // cost time and change nothing); the profile is compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    // A file's bytes stay a function of its figure alone.
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    pdf_bytes = QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
    return true;
} catch (const std::bad_alloc&) {
    throw;
} catch (const std::exception& e) {
    error = std::string("the PDF's colours could not be declared sRGB: ") + e.what();
    return false;
}

} // namespace virelle::exporting
