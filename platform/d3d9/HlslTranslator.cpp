/*
 * Translates HLSL to GLSL 3.30 by way of SPIR-V: glslang compiles the source, then SPIRV-Cross
 * reflects on the result and prints it. Between the two, inputs, outputs, constants and samplers
 * get names and locations derived from their semantics and registers, and constants and samplers
 * are also listed in the shader's table. The first failing step ends the translation, and the
 * messages of both libraries collect in the one string of the result.
 */
#include "platform/d3d9/HlslTranslator.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace KavoD3D9
{
namespace
{

// glslang does not turn a POSITION output into the clip-space position.
const char VertexPreamble[] = "#define POSITION SV_Position\n#define POSITION0 SV_Position\n";

// Parsing and linking use the same set. The DX9 flag makes glslang read samplers and semantics in
// the Direct3D 9 manner.
const EShMessages HlslMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                          EShMsgHlslDX9Compatible);

// glslang must be initialized before a TShader is made; a thread that arrives during the first
// call waits for it to finish.
void InitializeGlslangOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// A define of "LIGHTS" and "4" becomes the line "#define LIGHTS 4". The POSITION macros go to
// vertex shaders only, and they rewrite inputs as well as outputs.
std::string BuildPreamble(TranslatedShader::Stage stage, const HlslTranslator::Defines& defines)
{
    std::string preamble = stage == TranslatedShader::Stage::Vertex ? VertexPreamble : "";
    for (const auto& define : defines)
        preamble += "#define " + define.first + " " + define.second + "\n";
    return preamble;
}

bool CompileToSpirv(const std::string& source, TranslatedShader::Stage stage, const std::string& entryPoint,
                    const HlslTranslator::Defines& defines, std::vector<unsigned>& spirv, std::string& messages)
{
    InitializeGlslangOnce();
    const EShLanguage language = stage == TranslatedShader::Stage::Vertex ? EShLangVertex : EShLangFragment;
    const std::string preamble = BuildPreamble(stage, defines);
    glslang::TShader shader(language);
    // glslang keeps pointers to the text, its length and the preamble instead of copying them, so
    // these locals must outlive the parse.
    const char* text = source.data();
    const int length = static_cast<int>(source.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint(entryPoint.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Writes the HLSL semantics into the SPIR-V as decorations. SemanticOf reads them back, and
    // without them inputs and outputs could not be named.
    shader.setEnvTargetHlslFunctionality1();
    // Samplers declared without a register get their binding when mapIO runs after the link;
    // NameSamplers uses it as the register index.
    shader.setAutoMapBindings(true);
    if (!shader.parse(GetDefaultResources(), 100, false, HlslMessages))
    {
        messages = shader.getInfoLog();
        return false;
    }
    // Declared after the shader so that it is destroyed first, as glslang requires of a program
    // that refers to a shader.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(HlslMessages) || !program.mapIO())
    {
        messages = std::string(shader.getInfoLog()) + program.getInfoLog();
        return false;
    }
    // Warnings are kept on success too.
    messages = shader.getInfoLog();
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
    return true;
}

// "color" -> "COLOR0", "TEXCOORD1" -> "TEXCOORD1": Direct3D semantics ignore case, and no index means 0.
std::string NormalizeSemantic(const char* semantic)
{
    std::string text = semantic ? semantic : "";
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.back())))
        text += '0';
    return text;
}

// The index at the end of a normalized semantic; above 7 (no such output) for long digit runs.
unsigned SemanticIndex(const std::string& semantic)
{
    std::size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
        --digits;
    // A normalized semantic ends in a digit, so the number is not empty and stoul has something to
    // parse. "COLOR12" gives 12; "COLOR123" gives 100 without being parsed, so a long run of
    // digits cannot overflow.
    const std::string number = semantic.substr(digits);
    return number.size() > 2 ? 100 : static_cast<unsigned>(std::stoul(number));
}

// SPIRV-Cross's C API with its context released on every path.
class SpirvToGlsl
{
public:
    // The callback appends to the caller's string, which must therefore outlive this object.
    SpirvToGlsl(TranslatedShader::Stage stage, std::string& messages) : stage(stage), messages(messages)
    {
        spvc_context_create(&context);
        spvc_context_set_error_callback(
            context, [](void* user, const char* error) { *static_cast<std::string*>(user) += error + std::string("\n"); },
            &messages);
    }
    // The context owns the compiler, the resource lists and the strings they return, so whatever
    // is to survive has to be copied out before this.
    ~SpirvToGlsl() { spvc_context_destroy(context); }
    SpirvToGlsl(const SpirvToGlsl&) = delete;
    SpirvToGlsl& operator=(const SpirvToGlsl&) = delete;

    // The compiler takes over the parsed IR. Names and decorations must be set before Compile,
    // because the GLSL is printed from them. Constants are flattened before samplers are named, so
    // they come first in the shader's table.
    bool Run(const std::vector<unsigned>& spirv, TranslatedShader& shader)
    {
        spvc_parsed_ir ir = nullptr;
        if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
            spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                         &compiler) != SPVC_SUCCESS ||
            spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS)
            return false;
        shader.stage = stage;
        return NameInputs() && NameOutputs() && FlattenConstants(shader) && NameSamplers(shader) &&
               Compile(shader.glsl);
    }

private:
    const spvc_reflected_resource* List(spvc_resource_type type, size_t& count)
    {
        const spvc_reflected_resource* list = nullptr;
        // Cleared first so that a failed query looks like an empty list.
        count = 0;
        spvc_resources_get_resource_list_for_type(resources, type, &list, &count);
        return list;
    }

    std::string SemanticOf(spvc_variable_id id)
    {
        return NormalizeSemantic(spvc_compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic));
    }

    // Vertex inputs get fixed locations, so one vertex layout serves all shaders: TEXCOORD1
    // becomes a_TEXCOORD1 at location 4. Pixel inputs get only a name, since GLSL 3.30 matches the
    // stages by name and the vertex outputs use the same "v_" prefix.
    bool NameInputs()
    {
        size_t count = 0;
        const spvc_reflected_resource* inputs = List(SPVC_RESOURCE_TYPE_STAGE_INPUT, count);
        for (size_t i = 0; i < count; ++i)
        {
            const std::string semantic = SemanticOf(inputs[i].id);
            if (stage == TranslatedShader::Stage::Pixel)
            {
                spvc_compiler_set_name(compiler, inputs[i].id, ("v_" + semantic).c_str());
                continue;
            }
            const int location = HlslTranslator::AttributeLocation(semantic);
            if (location < 0)
            {
                messages += "error: vertex input semantic " + semantic + " is not supported\n";
                return false;
            }
            spvc_compiler_set_name(compiler, inputs[i].id, ("a_" + semantic).c_str());
            spvc_compiler_set_decoration(compiler, inputs[i].id, SpvDecorationLocation, location);
        }
        return true;
    }

    bool NameOutputs()
    {
        size_t count = 0;
        const spvc_reflected_resource* outputs = List(SPVC_RESOURCE_TYPE_STAGE_OUTPUT, count);
        for (size_t i = 0; i < count; ++i)
        {
            const std::string semantic = SemanticOf(outputs[i].id);
            if (stage == TranslatedShader::Stage::Vertex)
            {
                spvc_compiler_set_name(compiler, outputs[i].id, ("v_" + semantic).c_str());
                continue;
            }
            // The index selects the colour output: COLOR1 becomes o_COLOR1 at location 1.
            const unsigned target = SemanticIndex(semantic);
            if (target > 7)
            {
                messages += "error: pixel output semantic " + semantic + " is not supported\n";
                return false;
            }
            spvc_compiler_set_name(compiler, outputs[i].id, ("o_" + semantic).c_str());
            spvc_compiler_set_decoration(compiler, outputs[i].id, SpvDecorationLocation, target);
        }
        return true;
    }

    // Loose global constants arrive as one uniform block. Flattening turns it into a plain array
    // of four-component registers that can be set without a buffer object. A shader with no
    // constants has no block and succeeds at once.
    bool FlattenConstants(TranslatedShader& shader)
    {
        size_t count = 0;
        const spvc_reflected_resource* blocks = List(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, count);
        if (count == 0)
            return true;
        if (count > 1)
        {
            messages += "error: only global constants are supported, not constant buffers\n";
            return false;
        }
        spvc_type block = spvc_compiler_get_type_handle(compiler, blocks[0].base_type_id);
        size_t blockSize = 0;
        spvc_compiler_get_declared_struct_size(compiler, block, &blockSize);
        // Rounds up to whole registers of 16 bytes: a block of 68 bytes needs 5.
        shader.floatRegisterCount = static_cast<UINT>((blockSize + 15) / 16);
        for (unsigned member = 0; member < spvc_type_get_num_member_types(block); ++member)
            shader.constants.push_back(DescribeMember(blocks[0].base_type_id, block, member));
        spvc_compiler_set_name(compiler, blocks[0].id, shader.RegisterArrayName());
        spvc_compiler_set_name(compiler, blocks[0].base_type_id, shader.RegisterArrayName());
        return spvc_compiler_flatten_buffer_block(compiler, blocks[0].id) == SPVC_SUCCESS;
    }

    // Describes one constant by its place in the flattened array. A float4x4 at offset 64 starts
    // at register 4 and takes 64 / 16 = 4 registers.
    ShaderConstant DescribeMember(spvc_type_id blockId, spvc_type block, unsigned member)
    {
        ShaderConstant constant;
        constant.name = spvc_compiler_get_member_name(compiler, blockId, member);
        const unsigned offset = spvc_compiler_get_member_decoration(compiler, blockId, member, SpvDecorationOffset);
        size_t size = 0;
        spvc_compiler_get_declared_struct_member_size(compiler, block, member, &size);
        // Integer and boolean constants are listed here as well, because the whole block becomes a
        // single array.
        constant.registerSet = D3DXRS_FLOAT4;
        constant.registerIndex = offset / 16;
        constant.registerCount = static_cast<UINT>((size + 15) / 16);
        spvc_type type = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(block, member));
        const unsigned vectorSize = spvc_type_get_vector_size(type);
        const unsigned columns = spvc_type_get_columns(type);
        constant.parameterClass = columns > 1 ? D3DXPC_MATRIX_COLUMNS : vectorSize > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
        // Scalars and vectors count as one row, so a float3 has 1 row and 3 columns.
        constant.rows = columns > 1 ? vectorSize : 1;
        constant.columns = columns > 1 ? columns : vectorSize;
        constant.elements = spvc_type_get_num_array_dimensions(type) > 0 ? spvc_type_get_array_dimension(type, 0) : 1;
        switch (spvc_type_get_basetype(type))
        {
        case SPVC_BASETYPE_BOOLEAN: constant.type = D3DXPT_BOOL; break;
        case SPVC_BASETYPE_INT32:
        case SPVC_BASETYPE_UINT32: constant.type = D3DXPT_INT; break;
        default: constant.type = D3DXPT_FLOAT; break;
        }
        // Counts the components without padding: a float3[2] has 1 * 3 * 2 * 4 = 24 bytes,
        // although its elements start 16 bytes apart and take two registers.
        constant.bytes = constant.rows * constant.columns * constant.elements * 4;
        return constant;
    }

    // The HLSL name is kept in the table, while the GLSL uniform is renamed after its register, so
    // its texture unit can be found from the register alone.
    bool NameSamplers(TranslatedShader& shader)
    {
        size_t count = 0;
        const spvc_reflected_resource* samplers = List(SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, count);
        for (size_t i = 0; i < count; ++i)
        {
            ShaderConstant constant;
            constant.name = samplers[i].name;
            constant.registerSet = D3DXRS_SAMPLER;
            constant.registerIndex = spvc_compiler_get_decoration(compiler, samplers[i].id, SpvDecorationBinding);
            constant.registerCount = 1;
            constant.parameterClass = D3DXPC_OBJECT;
            constant.type = D3DXPT_SAMPLER2D;
            constant.rows = constant.columns = constant.elements = 1;
            constant.bytes = 4;
            spvc_compiler_set_name(compiler, samplers[i].id, shader.SamplerName(constant.registerIndex).c_str());
            shader.constants.push_back(constant);
        }
        // A texture used with a separate sampler state shows up in this list; GLSL 3.30 has only
        // combined samplers.
        size_t separate = 0;
        List(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, separate);
        if (separate > 0)
        {
            messages += "error: textures without a sampler2D are not supported\n";
            return false;
        }
        return true;
    }

    bool Compile(std::string& glsl)
    {
        spvc_compiler_options options = nullptr;
        spvc_compiler_create_compiler_options(compiler, &options);
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        // Keeps binding qualifiers, which GLSL 3.30 lacks, out of the text.
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
        // The frame buffers hold Direct3D's top row in GL's row 0, and clip z runs from 0 to 1 as in Direct3D.
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FLIP_VERTEX_Y,
                                       stage == TranslatedShader::Stage::Vertex);
        // Rewrites the position's z as 2z - w, which maps Direct3D's 0..w to GL's -w..w: with w =
        // 1, depth 0 becomes -1 and depth 1 stays 1.
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION,
                                       stage == TranslatedShader::Stage::Vertex);
        spvc_compiler_install_compiler_options(compiler, options);
        const char* source = nullptr;
        if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS || !source)
            return false;
        // The text belongs to the context, so it is copied before the context goes.
        glsl = source;
        return true;
    }

    TranslatedShader::Stage stage;
    std::string& messages;
    spvc_context context = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
};

} // namespace

// The converter appends to the same messages, so glslang's warnings stay in front of its own. When
// it fails, the shader may be partly filled and is of use only if succeeded is set.
HlslTranslator::Result HlslTranslator::Translate(const std::string& source, TranslatedShader::Stage stage,
                                                 const std::string& entryPoint, const Defines& defines)
{
    Result result;
    std::vector<unsigned> spirv;
    if (!CompileToSpirv(source, stage, entryPoint, defines, spirv, result.messages))
        return result;
    SpirvToGlsl converter(stage, result.messages);
    result.succeeded = converter.Run(spirv, result.shader);
    return result;
}

// Expects a normalized semantic. TEXCOORD0 to TEXCOORD7 take locations 3 to 10; anything unlisted
// gives -1, which NameInputs reports as an error.
int HlslTranslator::AttributeLocation(const std::string& semantic)
{
    // The vertex preamble turns a POSITION input into SV_Position, so both spellings must lead to
    // location 0.
    if (semantic == "POSITION0" || semantic == "SV_POSITION0")
        return 0;
    if (semantic == "COLOR0")
        return 1;
    if (semantic == "COLOR1")
        return 2;
    if (semantic.size() == 9 && semantic.compare(0, 8, "TEXCOORD") == 0 && semantic[8] >= '0' && semantic[8] <= '7')
        return 3 + (semantic[8] - '0');
    return -1;
}

} // namespace KavoD3D9
