/*
 * Turns a ModuleDefinition into the flat resource list of a module file. AssembleModule copies the
 * names and heap size, then adds the two registration blocks, the version block and the dialogs,
 * and last the strings in bundles. The classic and the quality module both pass through it, so
 * they differ only in the definition they supply. The export list stays empty here; rescomp fills
 * it afterwards.
 */
#include "modules/common/resources/module_resources.h"

#include <map>

#include "modules/common/resources/dialogs.h"
#include "modules/common/resources/registration.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/resources/string_table.h"
#include "win16/dialog_template.h"
#include "win16/string_bundle.h"
#include "win16/version_block.h"

namespace ham4q::resources {

win16::ModuleInfo AssembleModule(const ModuleDefinition& definition) {
    using win16::ResourceId;
    win16::ModuleInfo info;
    info.heapSize = kLocalHeapSize;
    info.name = definition.name;
    info.description = definition.description;

    auto add = [&info](ResourceId type, ResourceId name, std::vector<std::uint8_t> data) {
        info.resources.push_back({std::move(type), std::move(name), std::move(data)});
    };
    add(ResourceId::Name("PIMI"), ResourceId::Number(1), definition.information);
    add(ResourceId::Name("_4QEM"), ResourceId::Number(1), definition.exportCommand);
    add(ResourceId::Number(16), ResourceId::Number(1), win16::SerializeVersionInfo(definition.version));
    add(ResourceId::Number(5), ResourceId::Number(idAboutDialog), win16::SerializeDialogTemplate(definition.about));
    add(ResourceId::Number(5), ResourceId::Number(idSaveDialog), win16::SerializeDialogTemplate(definition.save));

    // The map orders the strings by id and holds one text per id: of two entries with the same id,
    // the later wins.
    std::map<std::uint16_t, std::string> strings;
    for (const auto& entry : definition.strings) strings[entry.id] = entry.text;
    for (auto& [number, bundle] : win16::BuildStringBundles(strings))
        add(ResourceId::Number(6), ResourceId::Number(number), std::move(bundle));
    return info;
}

win16::ModuleInfo ModuleResources() {
    // The values follow the order of ModuleDefinition's fields.
    return AssembleModule({kModuleName, kModuleDescription, ModuleInformationBlock(), ExportCommandBlock(),
                           VersionBlock(), AboutTemplate(), SaveTemplate(), StringTable()});
}

}  // namespace ham4q::resources
