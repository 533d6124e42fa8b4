// VsGlobalEditorController: its values, the rows, the program, output and curve menus and the
// program tip.
#include "editor/controllers/VsGlobalEditorController.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/EditorContent.h"
#include "editor/controllers/VsChannelValues.h"
#include "editor/controllers/VsKeyValue.h"
#include "editor/controllers/VsOutputMenu.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/UMenu.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstSystemHelpers.h"


namespace {

// Keeps the table's values, menus and row views in step with the instrument and the engine. The
// constructor registers the page switches and sixteen rows of values, and syncRow later copies the
// current state into one row. Rows of views are made on request: buildRows sets rowIndex, and
// findValue puts that number into the names the row template asks for. Tags count channels from 0
// while names count them from 1. All rows share the same three menus, so one rebuild of the
// program menu serves the whole table.
const char* const kCurveNames[] = {"Linear", "Logarithmic", "Exponential", "Constant 127"};

// Turns the channel index into the number used in names: index 0 with "PatchSolo%d" gives
// "PatchSolo1", the name findValue builds while rowIndex is 1.
std::string rowName(const char* pattern, int32_t channel) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, static_cast<int>(channel + 1));
  return buffer;
}

}  // namespace

// The order matters: the menus exist before addRowValues hands them to the row values, and the
// range and volume switches are registered before syncRow, which reads both by tag without a null
// check.
VsGlobalEditorController::VsGlobalEditorController(VarnixEditor* editor) : VsEditorController(editor) {
  programMenu = new UMenu;
  outputMenu = new UMenu;
  curveMenu = new UMenu;
  if (CmObject* host = editorObject()) host->addDependent(this);
  addBoolValue(this, kClearAll, "clearAll");
  addBoolValue(this, kClearSelect, "clearSelect");
  addBoolValue(this, kRangeMode, "rangeMode");
  addBoolValue(this, kResetProgram, "resetProgram");
  addBoolValue(this, kResetMidiChannel, "resetMidiChannel");
  addBoolValue(this, kVolumeMode, "volumeMode");
  addBoolValue(this, kResetPan, "resetPan");
  addBoolValue(this, kResetTranspose, "resetTranspose");
  addBoolValue(this, kResetCurve, "resetCurve");
  rebuildProgramMenu();
  if (SamplerInstrument* plugin = getInstrument())
    fillOutputMenu(*outputMenu, 1, 0, this,
                   VsOutputCounts{plugin->getStereoOutputs(), plugin->getMonoOutputs(), plugin->getSurroundOutputs()});
  // The count taken before each entry is added becomes its number, so "Linear" is 0 and "Constant
  // 127" is 3.
  for (const char* curve : kCurveNames) curveMenu->addItem(curve, curveMenu->countAll(), this);
  for (int32_t channel = 0; channel < kRows; ++channel) {
    addRowValues(channel);
    syncRow(channel);
  }
}

// The copied menu pointers each need a reference of their own, because the destructor of either
// object releases all three. The copy also registers itself with the editor, while its rowIndex
// starts again at 0.
VsGlobalEditorController::VsGlobalEditorController(const VsGlobalEditorController& other)
    : VsEditorController(other),
      programMenu(other.programMenu),
      outputMenu(other.outputMenu),
      curveMenu(other.curveMenu) {
  for (UMenu* menu : {programMenu, outputMenu, curveMenu})
    if (menu) menu->addRef();
  if (CmObject* host = editorObject()) host->addDependent(this);
}

// Undoes what either constructor did: the editor must stop reporting to this object before it is
// gone, and one reference per menu is given back.
VsGlobalEditorController::~VsGlobalEditorController() {
  if (CmObject* host = editorObject()) host->removeDependent(this);
  for (UMenu* menu : {programMenu, outputMenu, curveMenu})
    if (menu) menu->release();
}

// The row tags lie in blocks of 16, so n must stay within 0..15 or a value would land in the next
// block. Row n starts on MIDI channel n + 1 and with the full range 0 to 127.
void VsGlobalEditorController::addRowValues(int32_t n) {
  addBoolValue(this, kPatchSelect + n, rowName("PatchSelect%d", n).c_str());
  addBoolValue(this, kPatchSolo + n, rowName("PatchSolo%d", n).c_str());
  addIntDefValue(1, 16, n + 1, this, kMidiChannel + n, rowName("MidiChannel%d", n).c_str());
  addStringValue(this, kPatchName + n, rowName("PatchName%d", n).c_str());
  addValue(new UMenuValue(programMenu), this, kPatchMenu + n, rowName("PatchMenu%d", n).c_str());
  addValue(new UMenuValue(outputMenu, true), this, kOutput + n, rowName("Output%d", n).c_str());
  addValue(new VsChannelVolumeValue, this, kChannelVolume + n, rowName("ChannelVolume%d", n).c_str());
  addValue(new VsChannelPanValue, this, kChannelPan + n, rowName("ChannelPan%d", n).c_str());
  addValue(new VsKeyValue(0), this, kChannelLoRange + n, rowName("ChannelLoRange%d", n).c_str());
  addValue(new VsKeyValue(127), this, kChannelHiRange + n, rowName("ChannelHiRange%d", n).c_str());
  addIntDefValue(-64, 64, 0, this, kChannelTranspose + n, rowName("ChannelTranspose%d", n).c_str());
  addValue(new UMenuValue(curveMenu), this, kVeloCurve + n, rowName("VeloCurve%d", n).c_str());
}

// The row number is filled in first and the "editor:" prefix is examined afterwards, so a prefixed
// name may hold a "%d" too. With rowIndex 3, "PatchMenu%d" becomes "PatchMenu3", the value with
// tag 150. While rowIndex is 0 the name is left as it is.
UValue* VsGlobalEditorController::findValue(const char* name) {
  if (!name || !*name) return nullptr;
  std::string resolved = name;
  if (rowIndex != 0) {
    const size_t at = resolved.find("%d");
    if (at != std::string::npos) resolved.replace(at, 2, std::to_string(rowIndex));
  }
  if (resolved.compare(0, 7, "editor:") == 0) {
    FControllerInterface* own = editorControls();
    return own ? own->findValue(resolved.c_str() + 7) : nullptr;
  }
  return VsEditorController::findValue(resolved.c_str());
}

// Answers for the two table names and returns null for any other node, including one that is not a
// view element or has no name.
UView* VsGlobalEditorController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element || !element->getName()) return nullptr;
  const bool full = std::strcmp(element->getName(), "programsView") == 0;
  const bool macro = std::strcmp(element->getName(), "macroProgramsView") == 0;
  if (!full && !macro) return nullptr;
  auto* list = new URowColumn(element->getRect(), 0);
  buildRows(*list, full ? "global:programRow" : "global:macroProgramRow", macro);
  return list;
}

// The templates look up their values while they are being created, so rowIndex must be set before
// each createView call. With pairs there are 8 rows, and row 1 holds channels 1 and 9.
void VsGlobalEditorController::buildRows(UView& list, const char* templateName, bool pairs) {
  UIWizard* wizard = UIWizard::getActive();
  if (!wizard) wizard = &UIWizard::instance();
  const int32_t rows = pairs ? kRows / 2 : kRows;
  for (int32_t r = 1; r <= rows; ++r) {
    rowIndex = r;
    UView* first = wizard->createView(templateName, this, nullptr);
    if (!pairs) {
      if (first) list.addSubview(first);
      continue;
    }
    // The 10 by 10 size is provisional; sizeToFit adapts the row once its parts are in it.
    auto* row = new UView(URectCoords{0, 0, 10, 10}, "");
    if (first) row->addSubview(first);
    rowIndex = r + kRows / 2;
    if (UView* second = wizard->createView(templateName, this, nullptr)) {
      // The second half starts where the first one ends, or at the left edge if the first could
      // not be made.
      const int32_t offset = first ? first->getFrame().width() : 0;
      URectCoords frame = second->getFrame();
      frame.offset(offset, 0);
      second->setFrame(frame, false);
      row->addSubview(second);
    }
    row->sizeToFit(0, 0);
    list.addSubview(row);
  }
  // Back to 0, so that lookups after the build no longer replace "%d" with the last row's number.
  rowIndex = 0;
}

// Entries are numbered from 1 in the text but carry the program index from 0, which is what
// getPartProgram yields and setPartProgram takes.
void VsGlobalEditorController::rebuildProgramMenu() {
  if (!programMenu) return;
  programMenu->removeAllItems();
  SamplerInstrument* plugin = getInstrument();
  for (int32_t i = 1; i <= kPrograms; ++i) {
    ProgramNode* program = plugin ? plugin->programAt(i - 1) : nullptr;
    char text[80] = "?";
    // Program 7 reads "07. " and its name, program 100 reads "100. " and its name. Text beyond 79
    // characters is cut, and an entry without a program stays "?".
    if (program) std::snprintf(text, sizeof text, i >= 100 ? "%.3d. %s" : "%.2d. %s", static_cast<int>(i), program->nameText());
    programMenu->addItem(text, i - 1, this);
  }
}

// Does nothing without an instrument or engine or for a row outside 0..15. If the engine has no
// part for the row, its MIDI channel, range and transpose keep their former values while the
// others are still refreshed.
void VsGlobalEditorController::syncRow(int32_t n) {
  SamplerInstrument* plugin = getInstrument();
  SamplerEngine* parts = getEngine();
  if (!plugin || !parts || n < 0 || n >= kRows) return;
  SamplerPart* part = parts->getPart(n);
  const int32_t number = plugin->getPartProgram(n);
  ProgramNode* program = plugin->programAt(number);
  rowValue(kPatchSelect, n)->setValue(n == plugin->getCurrentPart() ? 1 : 0);
  rowValue(kPatchSolo, n)->setValue(parts->isSolo(n) ? 1 : 0);
  // The part counts channels from 0 and the value from 1; valueChanged subtracts the 1 again.
  if (part) rowValue(kMidiChannel, n)->setValue(part->getChannel() + 1);
  static_cast<UStringValue*>(rowValue(kPatchName, n))->setText(program ? program->nameText() : "");
  rowValue(kPatchMenu, n)->setValue(number);
  // With the volume switch on, the row shows the gain of its program, so rows playing the same
  // program show the same figure; with no program it shows 1.0. Otherwise it is the part's own
  // volume.
  const bool programVolume = findValueByTag(kVolumeMode)->isOn();
  const double gain = programVolume ? (program ? program->volume : 1.0) : plugin->getPartVolume(n);
  static_cast<VsChannelVolumeValue*>(rowValue(kChannelVolume, n))->setGain(gain);
  rowValue(kChannelPan, n)->setNormalized(plugin->getPartPan(n));
  if (part) {
    // The low and high values serve for both keys and velocities; the range switch decides which
    // pair is read here and which is written in changeRange.
    const bool velocities = findValueByTag(kRangeMode)->isOn();
    rowValue(kChannelLoRange, n)->setValue(velocities ? part->getVelocityLow() : part->getKeyLow());
    rowValue(kChannelHiRange, n)->setValue(velocities ? part->getVelocityHigh() : part->getKeyHigh());
    rowValue(kChannelTranspose, n)->setValue(part->getTranspose());
  }
  rowValue(kVeloCurve, n)->setValue(parts->getVelocityCurveType(n));
  rowValue(kOutput, n)->setValue(plugin->getPartOutputBus(n));
}

void VsGlobalEditorController::syncAllRows() {
  for (int32_t n = 0; n < kRows; ++n) syncRow(n);
}

// Writes the tip of the current program into the "tipValue" of the editor's "tipDisplay", and
// gives up quietly if any link to it is absent.
void VsGlobalEditorController::refreshProgramTip() {
  SamplerInstrument* plugin = getInstrument();
  ProgramNode* program = plugin ? plugin->getCurrentProgram() : nullptr;
  FControllerInterface* own = editorControls();
  if (!program || !own) return;
  FControllerInterface* display = own->findController("tipDisplay");
  UValue* tip = display ? display->findValue("tipValue") : nullptr;
  auto* text = dynamic_cast<UStringValue*>(tip);
  if (!text) return;
  std::string composed;
  EditorContent* content = EditorContent::get();
  CmStr category;
  CmStr subCategory;
  // Category 0 together with sub category 0 counts as no category. The line appears just when both
  // names can be found.
  if (content && (program->category != 0 || program->subCategory != 0) &&
      content->getCategoryName(program->category, category) &&
      content->getSubCategoryName(program->category, program->subCategory, subCategory)) {
    char line[256];
    std::snprintf(line, sizeof line, "Category: %s - %s\n", category.text(), subCategory.text());
    composed += line;
  }
  const int64_t bytes = program->sampleSize(true);
  if (bytes != 0) {
    char size[64] = {};
    formatByteSize(size, static_cast<double>(bytes));
    const int32_t folders = program->getChildCount();
    const int32_t samples = program->totalZoneCount();
    char line[256];
    ITranslator& translator = ITranslator::get();
    // The translated text serves as the format string, so a translation has to keep the
    // placeholders in number, type and order.
    if (folders == 0)
      std::snprintf(line, sizeof line, translator.translate("Contains %d Samples\n%s"), static_cast<int>(samples), size);
    else
      std::snprintf(line, sizeof line, translator.translate("Contains %d Folders (%d Samples)\n%s"),
                    static_cast<int>(folders), static_cast<int>(samples), size);
    composed += line;
  }
  text->setText(composed.c_str());
}

// Yields 0 without a controller, which callers take as no key held.
int32_t VsGlobalEditorController::modifierKeys() {
  UControllerFacade* controller = UControllerFacade::get();
  return controller ? controller->getModifierKeys() : 0;
}
