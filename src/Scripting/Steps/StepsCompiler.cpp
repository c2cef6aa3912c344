/*
 * Compiles a steps document in TOML into stack-machine instructions in one pass over its steps.
 * Run notes in stepMap_ where each step's code begins and hands the step to CompileStep, whose
 * handlers emit the code. Jumps forward are patched later: those of a block when it closes, with
 * blocks_ holding the open ones, and those to step ids after the last step. Problems go through
 * Report, which clears result_, and the pass mostly carries on so that one call can list several.
 * After a false result the Program may hold half-finished code and must not be run.
 */
#include "Scripting/Steps/StepsCompiler.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "Settings/Toml.h"

#include "Base/Text/Utf.h"
#include "Settings/TomlValue.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptConstants.h"
#include "Scripting/Steps/StepsFormat.h"

namespace vn::scripting {
namespace {

namespace keys = step_keys;

OpCode ComparisonOpCode(StepComparison comparison) noexcept {
    switch (comparison) {
        case StepComparison::Equal: return OpCode::Equal;
        case StepComparison::NotEqual: return OpCode::NotEqual;
        case StepComparison::Less: return OpCode::Less;
        case StepComparison::LessEqual: return OpCode::LessEqual;
        case StepComparison::Greater: return OpCode::Greater;
        case StepComparison::GreaterEqual: return OpCode::GreaterEqual;
    }
    return OpCode::Equal;
}

// `args` that is not an array counts as no arguments.
const toml::array* ArgsOf(const toml::table& table) { return config::FindArray(table, keys::kArgs); }

// toml++ counts columns in code points; diagnostics count UTF-16 units. Converts by walking the
// error's line of the document, never past its end.
std::uint32_t Utf16Column(std::string_view document, std::uint32_t line, std::uint32_t codePointColumn) {
    // A zero line or column names no place in the text, so the column is handed back unconverted,
    // as it is when the document has fewer lines than the error claims.
    if (line == 0 || codePointColumn == 0) return codePointColumn;
    std::size_t at = 0;
    for (std::uint32_t current = 1; current < line; ++current) {
        const std::size_t feed = document.find('\n', at);
        if (feed == std::string_view::npos) return codePointColumn;
        at = feed + 1;
    }
    // Counts the units before the column, then adds 1 because columns start at 1. With a letter
    // and then an emoji before the error, column 3 in code points becomes 1 + 2 + 1 = 4.
    std::uint32_t units = 0;
    for (std::uint32_t codePoint = 1; codePoint < codePointColumn && at < document.size(); ++codePoint) {
        const auto lead = static_cast<unsigned char>(document[at]);
        std::size_t length = 1;
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        units += length == 4 ? 2 : 1;  // beyond the BMP a code point is a surrogate pair
        at += length;
    }
    return units + 1;
}

enum class BlockKind : std::uint8_t { If, Repeat };

// An if or repeat whose end has not been reached. The id, op and line are copied from the opening
// step, because a block left open is reported after the last step, when the current-step fields
// have moved on.
struct StepBlock {
    BlockKind kind = BlockKind::If;
    std::string idText;
    std::string opText;
    std::uint32_t line = 0;
    std::uint32_t test = 0;  // the block's JumpIfFalse
    // Set by else. From then on the end of the block patches this jump, since else has already
    // aimed the test.
    std::optional<std::uint32_t> elseJump;
    bool sawElse = false;
    // Where end_repeat jumps back to: the start of the test, not of the body, so the test runs
    // before every pass. Unused for an if.
    std::uint32_t loopStart = 0;
    std::vector<std::uint32_t> exitJumps;
    bool isTimesLoop = false;
    std::uint32_t counterLocal = 0;
};

// A jump to a step id, which may lie before or after it. The line is kept so that an unknown id is
// reported at the step that jumps.
struct PendingJump {
    std::uint32_t instruction;
    std::int64_t targetId;
    std::uint32_t line;
};

// The state of compiling one document. Nothing but the step index is cleared by Run, so an object
// serves for a single call.
class StepsCompilation {
public:
    StepsCompilation(Program& program, std::vector<std::string>& messages, std::vector<Diagnostic>* diagnostics,
                     LineTable* stepIndex)
        : program_(program), messages_(messages), diagnostics_(diagnostics), stepIndex_(stepIndex) {
        // The program should come empty; if not, its locals keep their indexes.
        for (std::size_t i = 0; i < program_.localNames.size(); ++i)
            localIndex_.try_emplace(program_.localNames[i], static_cast<std::uint32_t>(i));
    }

    bool Run(std::string_view document);

private:
    void Report(DiagnosticCode code, std::vector<std::string> arguments = {}, std::uint32_t column = 0);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(program_.instructions.size()); }
    std::uint32_t Emit(OpCode op, std::uint32_t operand = 0) { return program_.Emit(Instruction(op, operand)); }
    // Rewrites only the operand of an instruction already emitted; indexes elsewhere stay right
    // because nothing is ever inserted or removed.
    void Patch(std::uint32_t instruction, std::uint32_t target) { program_.instructions[instruction].operand = target; }
    std::uint32_t Local(std::string_view utf8Name) { return Local(base::Utf8ToUtf16(utf8Name)); }
    std::uint32_t Local(std::u16string_view name) { return program_.InternLocal(name, localIndex_); }
    void PushConstant(Value value) { Emit(OpCode::PushConst, program_.AddConstant(std::move(value))); }
    // Growing the index to the length of the code gives the entry to just the instructions added
    // since the last call; earlier ones keep theirs.
    void FillStepIndex(std::uint16_t entry) {
        if (stepIndex_) stepIndex_->resize(program_.instructions.size(), entry);
    }

    void CompileStep(const toml::table& step, std::string_view opText);
    void CompileCall(const toml::table& step);
    void CompileSet(const toml::table& step);
    void CompileIf(const toml::table& step);
    void CompileElse();
    void CompileEndIf();
    void CompileRepeat(const toml::table& step);
    void CompileExitRepeat();
    void CompileEndRepeat();
    void CompileGoto(const toml::table& step);

    bool CompileStepCall(std::string_view name, const toml::array* args);
    bool CompileStepCondition(const toml::table& condition);
    bool CompileStepValue(const toml::node& node);

    void PushBlock(BlockKind kind, std::uint32_t loopStart, std::uint32_t test);
    StepBlock* FindInnermostRepeatBlock();
    void ReportMisplaced() { Report(DiagnosticCode::StepBlockMisplaced, {idText_, opText_}); }

    Program& program_;
    std::vector<std::string>& messages_;
    std::vector<Diagnostic>* diagnostics_;
    LineTable* stepIndex_;

    LocalNameIndex localIndex_;
    std::unordered_map<std::int64_t, std::uint32_t> stepMap_;  // step id -> its first instruction
    std::vector<PendingJump> pendingJumps_;
    std::vector<StepBlock> blocks_;  // innermost last

    // Report takes its line from here, so whoever reports about another place must set it first.
    std::uint32_t line_ = 0;  // the current step's source line
    std::string idText_;      // the current step's id in decimal
    std::string opText_;
    bool result_ = true;
    bool anyBlockClosed_ = false;
};

// Keeps the text messages and the optional structured list in step, and makes the whole
// compilation fail. It does not stop anything: the caller decides whether to go on.
void StepsCompilation::Report(DiagnosticCode code, std::vector<std::string> arguments, std::uint32_t column) {
    Diagnostic diagnostic(code, line_, column, std::move(arguments));
    messages_.push_back(FormatDiagnosticWithLine(diagnostic));
    if (diagnostics_) diagnostics_->push_back(std::move(diagnostic));
    result_ = false;
}

bool StepsCompilation::Run(std::string_view document) {
    if (stepIndex_) stepIndex_->clear();

    toml::parse_result parsed = toml::parse(document);
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        line_ = error.source().begin.line;
        Report(DiagnosticCode::StepsInvalidToml, {std::string(error.description())},
               Utf16Column(document, error.source().begin.line, error.source().begin.column));
        return false;
    }
    const toml::table& root = parsed.table();

    const toml::array* steps = config::FindArray(root, keys::kSteps);
    if (!steps || steps->empty()) {
        line_ = 0;  // about the whole document: no line prefix
        Report(DiagnosticCode::StepsEmpty);
        return false;
    }
    if (config::StringAt(root, keys::kGenerator) == kMacroRecorderGenerator) program_.generatedByMacroRecorder = true;

    std::uint16_t position = 0;  // the step-index entry of the step being compiled
    for (std::size_t i = 0; i < steps->size(); ++i) {
        // Runs before position moves on, so the code emitted in the previous round goes to the
        // previous step. It also runs before any continue, and so a rejected step does not shift
        // the entries of those after it.
        FillStepIndex(position);
        position = LineTableEntry(i);

        const toml::node& element = *steps->get(i);
        line_ = element.source().begin.line;
        const toml::table* step = element.as_table();
        if (!step) {
            Report(DiagnosticCode::StepNotTable);
            continue;
        }
        const std::optional<std::int64_t> id = ReadStepWholeNumber(step->get(keys::kId));
        const std::optional<std::string_view> op = config::StringAt(*step, keys::kOp);
        if (!id || !op) {
            Report(DiagnosticCode::StepMissingIdOrOp);
            continue;
        }
        idText_ = std::to_string(*id);
        opText_ = std::string(*op);
        // Registered before compiling, so the id stands for the step's first instruction. A step
        // that emits nothing, such as end_if, shares the index of whatever comes next. With a
        // duplicate id the first step keeps the entry and the second is not compiled.
        if (!stepMap_.try_emplace(*id, Size()).second) {
            Report(DiagnosticCode::StepDuplicateId, {idText_});
            continue;
        }
        CompileStep(*step, *op);
    }
    FillStepIndex(position);

    // Blocks are listed from the outermost in. Their tests were never aimed, so the code can't be
    // finished.
    if (!blocks_.empty()) {
        for (const StepBlock& block : blocks_) {
            line_ = block.line;
            Report(DiagnosticCode::StepBlockNotClosed, {block.idText, block.opText});
        }
        return false;
    }
    // Jump targets are looked up only when all else compiled: a rejected step may be missing from
    // stepMap_, and jumps to it would be listed as further problems.
    if (!result_) return false;

    // A closed block's last test or exit may point just past the last instruction: a Halt must be
    // there for it to land on.
    if (program_.instructions.empty() || program_.instructions.back().Op() != OpCode::Halt || anyBlockClosed_) {
        // Needed even when the code already ends in Halt: for an if holding nothing but an end
        // step, that Halt is inside the block, and the false test was aimed one past it.
        Emit(OpCode::Halt);
        // The added Halt belongs to no step; the entry keeps the index as long as the code.
        if (stepIndex_) stepIndex_->push_back(kNoSourcePosition);
    }
    // Every step is known by now, so jumps back and ahead are handled alike. An unknown id does
    // not end the loop, so each bad jump is listed.
    for (const PendingJump& jump : pendingJumps_) {
        const auto target = stepMap_.find(jump.targetId);
        if (target == stepMap_.end()) {
            line_ = jump.line;
            Report(DiagnosticCode::StepGotoUnknownStep, {std::to_string(jump.targetId)});
            continue;
        }
        Patch(jump.instruction, target->second);
    }
    return result_;
}

void StepsCompilation::CompileStep(const toml::table& step, std::string_view opText) {
    const std::optional<StepOp> op = ParseStepOp(opText);
    if (!op) {
        Report(DiagnosticCode::StepUnknownOp, {idText_, opText_});
        return;
    }
    switch (*op) {
        case StepOp::Call: CompileCall(step); return;
        case StepOp::Set: CompileSet(step); return;
        case StepOp::If: CompileIf(step); return;
        case StepOp::Else: CompileElse(); return;
        case StepOp::EndIf: CompileEndIf(); return;
        case StepOp::Repeat: CompileRepeat(step); return;
        case StepOp::ExitRepeat: CompileExitRepeat(); return;
        case StepOp::EndRepeat: CompileEndRepeat(); return;
        case StepOp::Goto: CompileGoto(step); return;
        case StepOp::End: Emit(OpCode::Halt); return;
    }
}

void StepsCompilation::CompileCall(const toml::table& step) {
    const std::optional<std::string_view> fn = config::StringAt(step, keys::kFn);
    if (!fn) {
        Report(DiagnosticCode::StepCallMissingFn, {idText_});
        return;
    }
    // A compiled call leaves one value on the stack. Nobody uses it here, and without the Pop a
    // call inside a loop would pile values up.
    if (CompileStepCall(*fn, ArgsOf(step))) Emit(OpCode::Pop);
}

void StepsCompilation::CompileSet(const toml::table& step) {
    const std::optional<std::string_view> local = config::StringAt(step, keys::kLocal);
    if (!local) {
        Report(DiagnosticCode::StepSetMissingLocal, {idText_});
        return;
    }
    // The slot is taken before the value is compiled, so the target gets its index ahead of any
    // new local the value reads.
    const std::uint32_t slot = Local(*local);
    bool compiled = false;
    // When a step has both a call table and a value, the call wins and the value is not looked at.
    if (const toml::table* call = config::FindTable(step, keys::kCall)) {
        const std::optional<std::string_view> fn = config::StringAt(*call, keys::kFn);
        if (!fn) {
            Report(DiagnosticCode::StepSetCallMissingFn, {idText_});
            return;
        }
        compiled = CompileStepCall(*fn, ArgsOf(*call));
    } else if (const toml::node* value = step.get(keys::kValue)) {
        compiled = CompileStepValue(*value);
    } else {
        Report(DiagnosticCode::StepSetMissingValue, {idText_});
        return;
    }
    if (compiled) Emit(OpCode::StoreLocal, slot);
}

void StepsCompilation::CompileIf(const toml::table& step) {
    const toml::table* condition = config::FindTable(step, keys::kCondition);
    const toml::node* thenNode = step.get(keys::kThenGoto);
    const toml::node* elseNode = step.get(keys::kElseGoto);

    if (thenNode || elseNode) {
        // The two-way jump: both targets or it is refused, never a one-sided jump.
        const std::optional<std::int64_t> thenId = ReadStepWholeNumber(thenNode);
        const std::optional<std::int64_t> elseId = ReadStepWholeNumber(elseNode);
        if (!condition || !thenId || !elseId) {
            Report(DiagnosticCode::StepIfMissingCondition, {idText_});
            return;
        }
        // The result can be ignored: a failed condition has already cleared result_, so this code
        // will not be accepted.
        CompileStepCondition(*condition);
        // A false condition jumps to the else id; a true one falls through to the second jump. No
        // block is opened, so this form takes no else or end_if step. The operands stay 0 until
        // Run patches them.
        pendingJumps_.push_back({Emit(OpCode::JumpIfFalse), *elseId, line_});
        pendingJumps_.push_back({Emit(OpCode::Jump), *thenId, line_});
        return;
    }

    // A missing or bad condition still opens the block, so that its else and end_if are not
    // reported as misplaced as well.
    if (condition)
        CompileStepCondition(*condition);
    else
        Report(DiagnosticCode::StepIfMissingCondition, {idText_});
    PushBlock(BlockKind::If, 0, Emit(OpCode::JumpIfFalse));
}

void StepsCompilation::CompileElse() {
    if (blocks_.empty() || blocks_.back().kind != BlockKind::If) {
        ReportMisplaced();
        return;
    }
    StepBlock& block = blocks_.back();
    if (block.sawElse) {
        Report(DiagnosticCode::StepSecondElse, {idText_});
        return;
    }
    // Ends the true branch by jumping over the else branch; its target is known only at end_if.
    const std::uint32_t jump = Emit(OpCode::Jump);
    block.elseJump = jump;
    block.sawElse = true;
    // A false test must land behind the jump just emitted, or it would skip the else branch too:
    // with the jump at 7, the test goes to 8.
    Patch(block.test, jump + 1);
}

void StepsCompilation::CompileEndIf() {
    if (blocks_.empty() || blocks_.back().kind != BlockKind::If) {
        ReportMisplaced();
        return;
    }
    const StepBlock& block = blocks_.back();
    // With an else, its jump is still open and the test already aimed; without one, the test
    // itself must skip the body.
    Patch(block.elseJump ? *block.elseJump : block.test, Size());
    blocks_.pop_back();
    anyBlockClosed_ = true;
}

void StepsCompilation::CompileRepeat(const toml::table& step) {
    const toml::node* times = step.get(keys::kTimes);
    const toml::node* whileNode = step.get(keys::kWhile);
    const toml::node* untilNode = step.get(keys::kUntil);
    // Exactly one of times, while and until may be given; none, or two together, is refused.
    const int forms = (times ? 1 : 0) + (whileNode ? 1 : 0) + (untilNode ? 1 : 0);
    if (forms != 1 || (whileNode && !whileNode->is_table()) || (untilNode && !untilNode->is_table())) {
        Report(DiagnosticCode::StepRepeatInvalid, {idText_});
        // The block still opens, so that its end_repeat does not add a second problem.
        const std::uint32_t loopStart = Size();
        PushBlock(BlockKind::Repeat, loopStart, Emit(OpCode::JumpIfFalse));
        return;
    }

    if (times) {
        // The count is worked out once, on entry; later changes of what it read change nothing.
        CompileStepValue(*times);
        // The names are built from the step's id, which is unique in the document, so nested loops
        // do not overwrite each other's limit and counter.
        const std::uint32_t limit = Local(MakeRepeatCounterName(idText_, u"limit"));
        const std::uint32_t counter = Local(MakeRepeatCounterName(idText_, u"count"));
        Emit(OpCode::StoreLocal, limit);
        PushConstant(Value::Integer(0));
        Emit(OpCode::StoreLocal, counter);
        // The counter starts at 0 and the body runs while it is less than the limit: a limit of 3
        // gives passes at 0, 1 and 2, and a limit of 0 or below gives none.
        const std::uint32_t loopStart = Emit(OpCode::LoadLocal, counter);
        Emit(OpCode::LoadLocal, limit);
        Emit(OpCode::Less);
        PushBlock(BlockKind::Repeat, loopStart, Emit(OpCode::JumpIfFalse));
        // PushBlock fills in just what all blocks share, so the marks that make end_repeat count
        // up are set on the new block afterwards.
        blocks_.back().isTimesLoop = true;
        blocks_.back().counterLocal = counter;
        return;
    }

    const std::uint32_t loopStart = Size();
    if (whileNode) {
        CompileStepCondition(*whileNode->as_table());
    } else {
        CompileStepCondition(*untilNode->as_table());
        // Turns until into while by inverting the condition. The test comes before the body, so an
        // until that is true from the start gives no pass.
        Emit(OpCode::Not);
    }
    PushBlock(BlockKind::Repeat, loopStart, Emit(OpCode::JumpIfFalse));
}

void StepsCompilation::CompileExitRepeat() {
    // Looks past open if blocks, so an exit inside an if inside a loop leaves the loop.
    StepBlock* loop = FindInnermostRepeatBlock();
    if (!loop) {
        ReportMisplaced();
        return;
    }
    // The end of the loop is not known yet; end_repeat aims all the collected exits together.
    loop->exitJumps.push_back(Emit(OpCode::Jump));
}

void StepsCompilation::CompileEndRepeat() {
    // Just the innermost block counts: an if still open inside the loop makes this end misplaced,
    // and the loop stays open.
    if (blocks_.empty() || blocks_.back().kind != BlockKind::Repeat) {
        ReportMisplaced();
        return;
    }
    const StepBlock& block = blocks_.back();
    if (block.isTimesLoop) {
        // The counting comes after the body and before the jump back, so every pass that reaches
        // the end raises the counter by one.
        Emit(OpCode::LoadLocal, block.counterLocal);
        PushConstant(Value::Integer(1));
        Emit(OpCode::Add);
        Emit(OpCode::StoreLocal, block.counterLocal);
    }
    Emit(OpCode::Jump, block.loopStart);
    const std::uint32_t end = Size();
    // The test and the exits land just past the jump back. For a literal count of 3 and one call
    // without arguments, code starting at 0 has the test's load at 4, its JumpIfFalse at 7, the
    // call and Pop at 8 and 9, the counting at 10 to 13 and the jump to 4 at 14; the JumpIfFalse
    // is then aimed at 15.
    Patch(block.test, end);
    for (const std::uint32_t exit : block.exitJumps) Patch(exit, end);
    blocks_.pop_back();
    anyBlockClosed_ = true;
}

void StepsCompilation::CompileGoto(const toml::table& step) {
    const std::optional<std::int64_t> target = ReadStepWholeNumber(step.get(keys::kTarget));
    if (!target) {
        Report(DiagnosticCode::StepGotoMissingTarget, {idText_});
        return;
    }
    pendingJumps_.push_back({Emit(OpCode::Jump), *target, line_});
}

// On success the code pushes the arguments from first to last and then calls, which leaves the
// result on the stack. On false a problem has been reported, and argument code may already have
// been emitted.
bool StepsCompilation::CompileStepCall(std::string_view name, const toml::array* args) {
    // Builtins are looked up first, so a plugin function of the same name is not reached.
    std::optional<std::uint16_t> row = FindBuiltin(name);
    std::uint16_t minimum = 0;
    std::uint16_t maximum = 0;
    PluginBuiltinRef reference;
    if (row) {
        const BuiltinEntry& entry = GetBuiltinTable()[*row];
        minimum = entry.minimumArgumentCount;
        maximum = entry.maximumArgumentCount;
    } else {
        IPluginBuiltinProvider* provider = GetPluginBuiltinProvider();
        std::string pluginName;
        // With no provider set, a name that is no builtin is simply unknown. Unavailable is kept
        // apart, so that the message can name the plugin that has to run.
        const PluginBuiltinLookup lookup =
            provider ? provider->LookupBuiltin(name, reference, pluginName) : PluginBuiltinLookup::NotFound;
        if (lookup == PluginBuiltinLookup::Unavailable) {
            Report(DiagnosticCode::PluginNotRunning, {std::string(name), std::move(pluginName)});
            return false;
        }
        if (lookup != PluginBuiltinLookup::Found || program_.pluginCalls.size() >= kMaxPluginCalls) {
            Report(DiagnosticCode::UnknownFunction, {std::string(name)});
            return false;
        }
        minimum = reference.minimumArgumentCount;
        // A plugin may declare more parameters than the machine's stack holds; a call with that many
        // arguments could never run, so it is refused here as a wrong count rather than compiled into
        // a program that fails the safety check.
        maximum = static_cast<std::uint16_t>(std::min<std::uint32_t>(reference.maximumArgumentCount, kMaxStackDepth));
    }

    const std::size_t count = args ? args->size() : 0;
    // The first argument that fails ends the call, so its count is not checked as well.
    if (args)
        for (const toml::node& argument : *args)
            if (!CompileStepValue(argument)) return false;
    // The maximum is at most 65,535, so a count that passes fits the operand's 16 bits.
    if (count < minimum || count > maximum) {
        Report(DiagnosticCode::ArgumentCount,
               {std::string(name), std::to_string(count), std::to_string(minimum), std::to_string(maximum)});
        return false;
    }
    const auto argumentCount = static_cast<std::uint16_t>(count);
    if (row) {
        Emit(OpCode::CallBuiltin, MakeCallOperand(*row, argumentCount));
    } else {
        // Added after the arguments were compiled, because these may be plugin calls that add
        // entries of their own; the index is right only from here on. Each call gets its own
        // entry, also when the same function is called twice.
        program_.pluginCalls.push_back(std::move(reference));
        const auto index = static_cast<std::uint16_t>(program_.pluginCalls.size() - 1);
        Emit(OpCode::CallPlugin, MakeCallOperand(index, argumentCount));
    }
    return true;
}

bool StepsCompilation::CompileStepCondition(const toml::table& condition) {
    const toml::node* fn = condition.get(keys::kFn);
    const toml::node* value = condition.get(keys::kValue);
    const toml::node* compare = condition.get(keys::kCompare);
    // Exactly one of fn, value and compare must be there; with more than one it would be unclear
    // which decides.
    if ((fn ? 1 : 0) + (value ? 1 : 0) + (compare ? 1 : 0) != 1) {
        Report(DiagnosticCode::StepConditionInvalid, {idText_});
        return false;
    }

    bool compiled = false;
    if (fn) {
        const std::optional<std::string_view> name = config::StringValue(fn);
        if (!name) {
            Report(DiagnosticCode::StepConditionInvalid, {idText_});
            return false;
        }
        compiled = CompileStepCall(*name, ArgsOf(condition));
    } else if (value) {
        compiled = CompileStepValue(*value);
    } else {
        const std::optional<std::string_view> operatorText = config::StringValue(compare);
        const std::optional<StepComparison> comparison =
            operatorText ? ParseStepComparison(*operatorText) : std::nullopt;
        if (!comparison) {
            Report(DiagnosticCode::StepCompareOperator, {idText_, std::string(operatorText.value_or(""))});
            return false;
        }
        const toml::node* left = condition.get(keys::kLeft);
        const toml::node* right = condition.get(keys::kRight);
        if (!left || !right) {
            Report(DiagnosticCode::StepConditionInvalid, {idText_});
            return false;
        }
        // Both sides are compiled, so that a problem on the right is listed too.
        const bool leftCompiled = CompileStepValue(*left);
        const bool rightCompiled = CompileStepValue(*right);
        compiled = leftCompiled && rightCompiled;
        if (compiled) Emit(ComparisonOpCode(*comparison));
    }
    // Applies to the finished result of any of the three forms. An until loop adds its own Not
    // after this one, so the two cancel out there.
    if (compiled && ReadStepNot(condition.get(keys::kNot))) Emit(OpCode::Not);
    return compiled;
}

// On success the code pushes exactly one value, which the callers rely on when they store,
// compare, test or pass it.
bool StepsCompilation::CompileStepValue(const toml::node& node) {
    StepValueForm form = ReadStepValueForm(node);
    switch (form.kind) {
        case StepValueKind::Literal:
            PushConstant(std::move(form.literal));
            return true;
        case StepValueKind::LocalRead:
            // A name not met before gets its slot here, so reading a local that no step sets still
            // compiles.
            Emit(OpCode::LoadLocal, Local(form.name));
            return true;
        case StepValueKind::Constant: {
            const std::optional<std::int64_t> constant = FindScriptConstant(form.name);
            if (!constant) {
                Report(DiagnosticCode::UnknownConstant, {std::string(form.name)});
                return false;
            }
            // The constant's number goes into the program, so its name is not needed at run time.
            PushConstant(Value::Integer(*constant));
            return true;
        }
        case StepValueKind::Call:
            // This form carries no argument list, so a function that needs at least one argument
            // is refused for its count.
            return CompileStepCall(form.name, nullptr);
        case StepValueKind::NotAValue:
            Report(DiagnosticCode::StepArgumentType);
            return false;
    }
    return false;
}

// The callers emit the JumpIfFalse first and pass its index as test; the opening step's details
// come from the current-step fields.
void StepsCompilation::PushBlock(BlockKind kind, std::uint32_t loopStart, std::uint32_t test) {
    StepBlock block;
    block.kind = kind;
    block.idText = idText_;
    block.opText = opText_;
    block.line = line_;
    block.test = test;
    block.loopStart = loopStart;
    blocks_.push_back(std::move(block));
}

// The pointer leads into blocks_ and holds only until a block is pushed or popped.
StepBlock* StepsCompilation::FindInnermostRepeatBlock() {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        if (it->kind == BlockKind::Repeat) return &*it;
    return nullptr;
}

}  // namespace

// The diagnostics list and the step index may be null. The index is cleared first, while messages
// and diagnostics are added to what the lists already hold.
bool CompileSteps(std::string_view document, Program& program, std::vector<std::string>& messages,
                  std::vector<Diagnostic>* diagnostics, LineTable* stepIndex) {
    StepsCompilation compilation(program, messages, diagnostics, stepIndex);
    return compilation.Run(document);
}

std::string WideViewToUtf8(std::u16string_view text) { return base::Utf16ToUtf8(text); }

}  // namespace vn::scripting
