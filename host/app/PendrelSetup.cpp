/*
 * Runs the preferences dialog: audio driver, output routing, MIDI input, tempo and time signature.
 * The controller keeps a value object for each control, tied to the template by name; a changed
 * value comes back to update(), which acts on its tag and then passes the transport on to the
 * engine. The routing matrix is built when the skin asks the controller for that view, and its
 * cells read and change the engine's routing directly. The controller is also a dependent of that
 * routing, so a change there redraws the matrix. Engine, receiver and plug-in may each be null;
 * the controls that need them are then disabled or left out.
 */
#include "host/app/PendrelSetup.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/CmStr.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UTextButton.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/HostTemplates.h"
#include "host/PMidiPort.h"
#include "host/PPortRegistry.h"
#include "host/PPortSetup.h"
#include "host/VstPlugHost.h"
#include "host/app/PendrelApplication.h"

namespace {

const char* setupText(const char* key) { return ITranslator::get().translate(key); }

constexpr const char* kGroup = PendrelApplication::kSettingsGroup;
constexpr const char* kTempoKey = "Tempo";
constexpr const char* kNumeratorKey = "SigNumerator";
constexpr const char* kDenominatorKey = "SigDenominator";

// The fallback stands when there is no settings pool, because `stored` starts out as it.
int32_t storedOr(const char* key, int32_t fallback) {
  int32_t stored = fallback;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->queryInt(kGroup, key, stored);
  return stored;
}

// The window's layout as the host keeps it; the skin reads it with the quotes it expects.
constexpr const char* kSetupTemplate =
    "<skin>"
    "<scheme>"
    "<color name='valuebar' value='#A0A0A0'/>"
    "<color name='valuebarback' value='#A0A0A0'/>"
    "<color name='valuebarhandle' value='#303030'/>"
    "</scheme>"
    "<template name='PendrelSetup'>"
    "<col attach='all'>"
    "<variant condition='asioMode'>"
    "<decor style='groupframe' title='AUDIO' attach='all'>"
    "<col attach='all'>"
    "<optmenu name='asioDevice' size='0,0,300,22' title='ASIO Device' style='border title-left' displaywidth='200' attach='top left'/>"
    "<view name='routingMatrix' size='0,0,300,100' attach='all'/>"
    "<switch name='asioControlPanel' title='ASIO Control Panel' style='push' attach='left bottom'/>"
    "</col>"
    "</decor>"
    "<decor style='groupframe' title='MIDI' attach='left right bottom'>"
    "<col attach='all'>"
    "<view size='0,0,300,1' attach='left right top'/>"
    "<checkbox name='hybridMode' title='Enable Hybrid Rewire Mode (it requires restart!)'/>"
    "<optmenu name='midiInput' size='0,0,300,22' title='MIDI Input' style='border title-left' displaywidth='200' attach='left bottom'/>"
    "<switch name='midiReset' title='Reset MIDI' style='push' attach='left bottom'/>"
    "</col>"
    "</decor>"
    "<decor style='groupframe' title='TEMPO' attach='left right bottom'>"
    "<view size='0,0,300,1' attach='left right top'/>"
    "<row>"
    "<label title='Tempo'/>"
    "<valuebox name='tempo' size='0,0,49,25' style='border popup-slider horiz-valuebar'/>"
    "<view size='0,0,20,25'/>"
    "<label title='Time Sign.'/>"
    "<valuebox name='sigNumerator' size='0,0,45,25' style='border popup-slider horiz-valuebar'/>"
    "<valuebox name='sigDenominator' size='0,0,45,25' style='border popup-slider horiz-valuebar'/>"
    "</row>"
    "</decor>"
    "</variant>"
    "<variant condition='NOT asioMode'>"
    "<decor style='groupframe' title='MIDI' attach='all'>"
    "<col attach=''>"
    "<checkbox name='hybridMode' title='Enable Hybrid Rewire Mode (it requires restart!)'/>"
    "<optmenu name='midiInput' size='0,0,300,22' title='MIDI Input' style='border title-left' displaywidth='200' attach=''/>"
    "<switch name='midiReset' title='Reset MIDI' style='push' attach=''/>"
    "</col>"
    "</decor>"
    "</variant>"
    "<align size='0,0,300,30' style='right bottom' attach='right bottom left'>"
    "<switch name='close' title='Close' style='push'/>"
    "</align>"
    "</col>"
    "</template>"
    "</skin>";

}  // namespace

// --- The routing matrix ------------------------------------------------------------------------

PRoutingMatrixDef::PRoutingMatrixDef(VstPlug* plug, HostAudioEngine* engine) : engine(engine) {
  // Without a plug-in there are no names and no labels; without an engine the ASIO list stays
  // empty.
  const int32_t outputs = plug ? plug->countOutputs() : 0;
  for (int32_t i = 0; i < outputs; ++i) outputNames.push_back(plug->getOutputName(i));
  if (plug) {
    // A channel whose arrangement the host has no labels for reads as mono.
    labels = channelLabels(
        outputs, [plug](int32_t first) { return plug->getOutputChannelCount(first); },
        [plug](int32_t first, int32_t channel) {
          std::string label = "M";
          plug->getChannelLabel(first, channel, label);
          return label;
        });
  }
  rebuildAsioLabels();
}

// Gives one label per output by walking from group to group; `count` is asked only at the first
// output of each. With 5 outputs and counts of 2 at output 0, 0 at output 2 and 6 at output 3, the
// result is label(0,0), label(0,1), "M", label(3,0), label(3,1).
std::vector<std::string> PRoutingMatrixDef::channelLabels(int32_t outputs, const GroupCount& count, const GroupLabel& label) {
  std::vector<std::string> made;
  for (int32_t i = 0; i < outputs;) {
    const int32_t n = count(i);
    // An output without a channel count still fills its row and moves on by one; adding n here
    // would never end the loop.
    if (n <= 0) {
      made.emplace_back("M");
      ++i;
      continue;
    }
    // A group reaching past the last output is cut there: one label per row.
    for (int32_t j = 0; j < n && i + j < outputs; ++j) made.push_back(label(i, j));
    i += n;
  }
  return made;
}

// Goes by the part of the name a label contains, so "Ls" gets the colour of "L", 4. A label that
// matches no rule, or a null one, gets the same colour as "M".
int32_t PRoutingMatrixDef::colorFor(const char* label) {
  struct Rule {
    const char* part;
    int32_t color;
  };
  // First match wins: "Lfe" before "L".
  static constexpr Rule kRules[] = {{"M", 1}, {"Lfe", 13}, {"L", 4}, {"R", 2}, {"C", 19}};
  const CmStr text(label ? label : "");
  for (const Rule& rule : kRules)
    if (text.find(rule.part) >= 0) return rule.color;
  return 1;
}

// Ports count from 0 but are shown from 1, with at least two digits: index 0 named "Main" reads
// "01: Main".
std::string PRoutingMatrixDef::asioLabel(int32_t index, const char* name) {
  char text[300];
  std::snprintf(text, sizeof text, "%02d: %s", index + 1, name ? name : "");
  return text;
}

// A label's place in the list is its port number, which cellText() and the popup menu rely on, so
// an output without a name still gets an entry. The list is cleared first and therefore stays
// empty when there is no host.
void PRoutingMatrixDef::rebuildAsioLabels() {
  asioLabels.clear();
  AsioHost* host = engine ? engine->getAsioHost() : nullptr;
  if (!host) return;
  for (int32_t i = 0; i < host->countOutputs(); ++i) {
    std::string name;
    host->getOutputChannelName(i, name);
    // Keeps the name, with its number in front, within the buffer of asioLabel().
    if (name.size() > 255) name.resize(255);
    asioLabels.push_back(asioLabel(i, name.c_str()));
  }
}

// Gives -1 when there is no engine or the routing has no such row. The matrix takes its row count
// from the plug-in and not from the routing, so the two need not agree.
int32_t PRoutingMatrixDef::routedPort(int32_t row) const {
  if (!engine || row < 0 || row >= engine->getRouting().countOutputs()) return -1;
  return engine->getRouting().getPort(row);
}

// A row or column outside the lists gives an empty text, which drawCell() then does not draw.
std::string PRoutingMatrixDef::cellText(int32_t column, int32_t row) const {
  const auto at = [row](const std::vector<std::string>& list) {
    return row >= 0 && row < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(row)] : std::string();
  };
  switch (column) {
    case kOutputName:
      return at(outputNames);
    case kLabel:
      return at(labels);
    case kAsioOutput: {
      // The row leads to its port and the port to the label: a row routed to port 5 shows the
      // sixth entry. A port beyond the current driver's outputs shows nothing.
      const int32_t port = routedPort(row);
      return port >= 0 && port < static_cast<int32_t>(asioLabels.size()) ? asioLabels[static_cast<size_t>(port)] : std::string();
    }
    default:
      return {};
  }
}

bool PRoutingMatrixDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  // The colour comes from the row's channel label whatever the column, so the whole row is painted
  // alike.
  const std::string label = cellText(kLabel, row);
  device.setBrushColor(colorFor(label.c_str()));
  device.fillRect(cell);
  const std::string text = cellText(column, row);
  if (!text.empty()) device.drawTextInRect(text.c_str(), cell, UDrawDevice::kAlignLeft, 2);
  return true;
}

bool PRoutingMatrixDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)byKeyboard;
  // Only the ASIO column can be changed; clicks on the others are taken and do nothing.
  if (column != kAsioOutput) return true;
  // The menu opens at the cell's lower left corner, which has to be turned into screen coordinates
  // first.
  UPointCoords corner{cell.left, cell.bottom};
  if (UMatrixView* list = getView()) list->localToScreen(corner);
  chooseOutput(row, popupOutputs(corner.x, corner.y, routedPort(row)));
  return true;
}

// Items are added in port order, so the position chosen is the port itself. The caller owns the
// menu and has to release it, as popupOutputs() does.
IMenu* PRoutingMatrixDef::outputsMenu(const std::vector<std::string>& labels, int32_t checked) {
  IMenu* menu = IMenu::createEmpty();
  if (!menu) return nullptr;
  // A list to choose from: its labels are channel names, without mnemonic letters marked in them.
  menu->setMenuFlags(menu->getMenuFlags() | IMenu::kValueMenu);
  for (size_t i = 0; i < labels.size(); ++i) {
    IMenuItem* item = menu->addMenuItem(labels[i].c_str(), static_cast<int32_t>(i), nullptr, nullptr, 0);
    if (item && static_cast<int32_t>(i) == checked) item->setItemState(IMenuItem::kStateEnabled | IMenuItem::kStateChecked);
  }
  return menu;
}

int32_t PRoutingMatrixDef::popupOutputs(int32_t x, int32_t y, int32_t checked) {
  IMenu* menu = outputsMenu(asioLabels, checked);
  // Without a menu the answer is -1, which chooseOutput() takes as nothing chosen.
  if (!menu) return -1;
  int32_t tag = 0;
  IMenuItem* chosen = nullptr;
  const int32_t position = menu->popup(x, y, -1, &tag, IMenu::kNoOpenTag, &chosen);
  menu->release();
  return position;
}

// Gives false, and changes nothing, when no item was chosen, when the row already has that port or
// when there is no engine.
bool PRoutingMatrixDef::chooseOutput(int32_t row, int32_t position) {
  if (position < 0 || position == routedPort(row) || !engine) return false;
  OutputRouting& routing = engine->getRouting();
  if (row >= 0 && row < routing.countOutputs()) routing.setPort(row, position);
  AsioHost* host = engine->getAsioHost();
  // The routing is applied anew only if the chosen output is not active in the host yet; for one
  // that already is, storing the port is enough.
  if (host && !host->isOutputActive(position)) engine->applyRouting();
  if (UMatrixView* list = getView()) list->redrawRow(row);
  return true;
}

// --- The controller ------------------------------------------------------------------------------

PendrelSetup::Transport& PendrelSetup::current() {
  // One transport for the whole process: tempo and signature outlast the controller, and the next
  // one starts from them where no setting is stored.
  static Transport transport;
  return transport;
}

namespace {
HostMidiReceiver* runningReceiver() {
  PendrelApplication* app = PendrelApplication::running();
  return app ? app->getReceiver() : nullptr;
}
VstPlug* runningPlug() {
  PendrelApplication* app = PendrelApplication::running();
  return app ? app->getPlug() : nullptr;
}
}  // namespace

PendrelSetup::PendrelSetup() : PendrelSetup(HostAudioEngine::instance(), runningReceiver(), runningPlug()) {}

PendrelSetup::PendrelSetup(HostAudioEngine* engine, HostMidiReceiver* receiver, VstPlug* plug)
    : engine(engine), receiver(receiver), plug(plug) {
  // The routing now holds a pointer to this controller, which the destructor has to take back.
  if (engine) engine->getRouting().addDependent(this);
  // Has to be added before fillDriverList() runs, which looks the value up by its tag.
  UValue* drivers = values.addStringListValue(this, kAsioDevice, "asioDevice");
  if (engine)
    fillDriverList();
  else
    drivers->setEnabled(false);
  values.addBoolValue(this, kControlPanel, "asioControlPanel")->setEnabled(engine != nullptr);
  values.addBoolValue(this, kClose, "close");
  values.addBoolValue(this, kMidiReset, "midiReset")->setEnabled(receiver != nullptr);
  PMidiInput* input = receiver ? receiver->getInputPort() : nullptr;
  // The same tag gets a port list when the receiver has an input port, else a disabled plain list.
  // update() therefore checks the kind of the value before it uses its number.
  if (input) {
    auto* port = new PPortValue(input, PPortFilter(PPortFilter::kAnyDirection, "midi"));
    values.addValue(port, this, kMidiInput, "midiInput");
  } else {
    values.addStringListValue(this, kMidiInput, "midiInput")->setEnabled(false);
  }
  const Transport& now = current();
  UValue* tempo = values.addIntValue(20, 240, this, kTempo, "tempo");
  // A stored setting goes before the running transport, which is only the fallback.
  tempo->setValue(storedOr(kTempoKey, now.tempo));
  // A box's arrows move a wide range by a share of it (2 BPM here); a tempo goes by 1 BPM.
  tempo->setStepped(true);
  values.addIntValue(2, 16, this, kSigNumerator, "sigNumerator")->setValue(storedOr(kNumeratorKey, now.numerator));
  values.addIntValue(2, 16, this, kSigDenominator, "sigDenominator")->setValue(storedOr(kDenominatorKey, now.denominator));
  values.addBoolValue(this, kHybridMode, "hybridMode")->setValue(storedOr(PendrelApplication::kHybridKey, 0));
  // Tempo and signature reach the plug-in through the engine alone, so without one they cannot be
  // edited.
  if (!engine)
    for (int32_t tag : {kTempo, kSigNumerator, kSigDenominator}) values.enableByTag(tag, false);
}

// Tempo and signature are written to the settings here, once, and not at each change; the hybrid
// mode is stored by update() as soon as it changes.
PendrelSetup::~PendrelSetup() {
  if (FDefaultPool* pool = FDefaultPool::instance()) {
    pool->setInt(kGroup, kTempoKey, values.getIntByName("tempo"));
    pool->setInt(kGroup, kNumeratorKey, values.getIntByName("sigNumerator"));
    pool->setInt(kGroup, kDenominatorKey, values.getIntByName("sigDenominator"));
  }
  if (engine) engine->getRouting().removeDependent(this);
}

// Null until the skin has asked for the matrix. The cast relies on createView() giving the matrix
// no other kind of definition.
PRoutingMatrixDef* PendrelSetup::getRoutingDef() const {
  return routingMatrix ? static_cast<PRoutingMatrixDef*>(routingMatrix->getMatrixDef()) : nullptr;
}

// Picks the template's variant: with an engine the audio, MIDI and tempo frames, without one the
// MIDI frame alone. Any other name is false.
bool PendrelSetup::testCondition(const char* name) {
  return engine != nullptr && name && CmStr(name).compare("asioMode") == 0;
}

UView* PendrelSetup::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  // Answers only for the routing matrix, and only once: getRoutingDef() and the redraws know a
  // single view.
  if (!element || routingMatrix || CmStr(element->getName()).compare(kRoutingMatrix) != 0) return nullptr;
  auto* def = new PRoutingMatrixDef(plug, engine);
  // The order of the columns has to agree with the column numbers that cellText() and clickCell()
  // go by.
  auto* columns = new UColumnList(3);
  columns->addColumn(100, setupText(PRoutingMatrixDef::kOutputTitle), -1, 0);
  columns->addColumn(15, nullptr, -1, 0);
  columns->addColumn(300, setupText(PRoutingMatrixDef::kAsioTitle), -1, 0);
  routingMatrix = new UMatrixView(element->getRect(), 0x3001a, def, columns);
  routingMatrix->setRowCount(plug ? plug->countOutputs() : 0);
  return routingMatrix;
}

// Reads the drivers again and selects the one the host has open, so it also corrects the list
// after a failed switch.
void PendrelSetup::fillDriverList() {
  auto* list = dynamic_cast<UStringListValue*>(values.findValueByTag(kAsioDevice));
  AsioHost* host = engine ? engine->getAsioHost() : nullptr;
  if (!list || !host) return;
  list->removeAllItems();
  for (int32_t i = 0; i < host->countDrivers(); ++i) {
    std::string name;
    host->getDriverName(i, name);
    if (name.size() > 255) name.resize(255);
    list->addItem(name.c_str());
  }
  // The values are indices: 3 drivers give a range of 0 to 2. A negative current driver, none
  // being open, is shown as the first.
  list->setMax(host->countDrivers() - 1);
  list->setValue(std::max(host->getCurrentDriver(), 0));
}

void PendrelSetup::refreshRoutingMatrix() {
  PRoutingMatrixDef* def = getRoutingDef();
  if (!def) return;
  // The cells read these labels while drawing, so they have to be renewed before the redraw.
  def->rebuildAsioLabels();
  routingMatrix->redrawRow(-1);
}

// The order matters: the host is stopped, the routing is stored while the old driver is still the
// current one, and only then is the new one selected. The routing loaded afterwards belongs to
// whichever driver is open in the end. Labels and list are renewed from that state before the host
// starts again.
void PendrelSetup::switchDriver(int32_t index) {
  AsioHost* host = engine ? engine->getAsioHost() : nullptr;
  if (!host) return;
  const int32_t previous = host->getCurrentDriver();
  host->stop();
  engine->storeRoutingForCurrentDriver();
  // The host falls back to another driver by itself: what failed is that k is not the open one.
  const bool opened = host->selectDriver(index) && host->getCurrentDriver() == index;
  if (!opened) {
    CmStr shown;
    // The list still shows the entry the user picked, so its text names the driver that failed;
    // fillDriverList() resets it below.
    values.getTextByTag(kAsioDevice, shown);
    char text[512];
    std::snprintf(text, sizeof text, setupText(kDriverFailedText), shown.text());
    FAlertFromThread::show(FAlertFromThread::kNotice, text, nullptr, nullptr, nullptr, nullptr);
    // Goes back only if there was a driver before and the host is not on it already. If driver 0
    // was open, 2 fails and the host falls back to 1, then 0 is selected again.
    if (previous >= 0 && host->getCurrentDriver() != previous) host->selectDriver(previous);
  }
  engine->loadRoutingForCurrentDriver();
  refreshRoutingMatrix();
  fillDriverList();
  host->start();
}

// The sample rate is asked of the host each time, so after a change of driver the engine gets the
// new rate together with the unchanged tempo.
void PendrelSetup::tellTransport() {
  if (!engine || !engine->getAsioHost() || !plug) return;
  const Transport& now = current();
  engine->setRateTempoAndSignature(engine->getAsioHost()->getSampleRate(), now.tempo, now.numerator, now.denominator);
}

// Called by the routing and by the values. A change of the routing only redraws the matrix; after
// a value the transport is told again, whichever value it was.
void PendrelSetup::update(CmObject* sender, int32_t code) {
  if (engine && sender == &engine->getRouting()) {
    refreshRoutingMatrix();
    return;
  }
  if (sender && sender->isKindOf("UValue")) {
    auto* value = static_cast<UValue*>(sender);
    switch (value->getTag()) {
      case kAsioDevice:
        switchDriver(value->getValue());
        break;
      case kControlPanel:
        // A push switch reports its release too; only the nonzero value counts, so that one click
        // opens the panel once.
        if (value->getValue() != 0 && engine && engine->getAsioHost()) engine->getAsioHost()->showControlPanel();
        break;
      case kClose:
        // The close is posted and not done at once, since the switch being handled belongs to that
        // window.
        if (value->getValue() != 0 && ownerWindow) UWindow::postClose(ownerWindow);
        break;
      case kMidiReset:
        if (receiver) receiver->resetMidi();
        break;
      case kMidiInput: {
        PMidiInput* input = receiver ? receiver->getInputPort() : nullptr;
        if (!input || !sender->isKindOf("PPortValue")) break;
        PPortRegistry* registry = PPortRegistry::instance();
        const int32_t number = value->getValue();
        // Number 0 stands for no port: nothing is looked up and the receiver is given null.
        PPort* chosen = registry && number != 0 ? registry->findPortByNumber(number) : nullptr;
        receiver->connectTo(chosen);
        break;
      }
      case kTempo:
        current().tempo = value->getValue();
        break;
      case kSigNumerator:
        current().numerator = value->getValue();
        break;
      case kSigDenominator:
        current().denominator = value->getValue();
        break;
      case kHybridMode:
        // Only stored here; as the checkbox says, it needs a restart to count.
        if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt(kGroup, PendrelApplication::kHybridKey, value->getValue());
        break;
      default:
        break;
    }
  }
  (void)code;
  tellTransport();
}

// --- The dialog ----------------------------------------------------------------------------------

namespace {

// A titled switch of the template takes the scheme's button width, narrower than "ASIO Control
// Panel" in the system's label font: such a button grows to the right until its title fits.
void fitButtonTitles(UView& root) {
  // Used as a walk over the whole tree: the function answers false for each view, so the search
  // never stops early, and its result is not used.
  root.findDescendant(
      [](UView* view, void*) {
        auto* button = dynamic_cast<UTextButton*>(view);
        UScheme* scheme = button ? button->getScheme() : nullptr;
        if (!scheme || !button->getTitle() || !*button->getTitle()) return false;
        // The title needs its own width and a margin on both sides: 110 with margins of 5 makes
        // 120, so a button 100 wide grows by 20 while its left edge stays.
        const int32_t needed =
            measureTextWidth(scheme->getFont(UScheme::kLabelFont), button->getTitle()) + 2 * scheme->getMetric(UScheme::kMargin);
        URectCoords frame = button->getFrame();
        if (frame.width() < needed) {
          frame.right = frame.left + needed;
          button->setFrame(frame, false);
        }
        return false;
      },
      nullptr);
}

}  // namespace

std::string PendrelSetupDialog::templateText() { return host_templates::quoted(kSetupTemplate); }

// The dialog's constructor looks the template up under kTemplate, so this has to run before a
// dialog is made.
bool PendrelSetupDialog::registerTemplate() { return host_templates::registerText(kTemplate, kSetupTemplate); }

// Each new size is held within the limits the constructor sets from the fitted content.
void PendrelSetupDialog::setSize(const UPointCoords& size) { UPanel::setSize(clampToLimits(size)); }

PendrelSetupDialog::PendrelSetupDialog(PendrelSetup* given)
    : UPanel(URectCoords{40, 60, 380, 400}, kStyle, setupText("Preferences")) {
  // Either way one reference is held here, an added one or that of the new controller. It is
  // released once the panel has been given the controller.
  PendrelSetup* controller = given;
  if (controller)
    controller->addRef();
  else
    controller = new PendrelSetup;
  // While the view is being built the skin calls the controller's testCondition() and
  // createView(), so the controller has to be complete by now. If no view comes back, the panel
  // stays empty and without limits of its own.
  UView* view = UIWizard::instance().createView(kTemplate, controller, nullptr);
  controller->setOwnerWindow(this);
  setController(controller);
  controller->release();
  if (view) {
    addSubview(view);
    // The buttons are widened before the panel is fitted, so that its size takes them into
    // account.
    fitButtonTitles(*view);
    sizeToFit(0, 0);
    view->setAttachment(0xf00);
    UPointCoords size{};
    getSize(size);
    // The fitted size is the smallest, with 50 more in width and 150 more in height as the
    // largest: 340 by 340 may grow to 390 by 490.
    setSizeLimits(URectCoords{size.x, size.y, size.x + 50, size.y + 150});
  }
  setTopmost(true);
}
