// The update index "index.json" as the update check reads it, and what is
// made of its members: the version comparison, the caption, the name under
// which the published file would be saved, and the web address.
#include "fuzz_support.h"
#include "update/update_check.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

void Judge(const UpdateIndex& index) {
  const QString local = LocalVersion();
  Require(CompareVersions(index.version, index.version) == 0, "a version equals itself");
  Require(Sign(CompareVersions(index.version, local)) == -Sign(CompareVersions(local, index.version)),
          "the comparison of two versions turns round with them");
  UpdateCaption(local, index.version);
  if (const auto name = SafeDownloadName(index.fileName)) {
    Require(!name->contains('/') && !name->contains('\\') && !name->startsWith('.'),
            "a download name has no folder part and no leading dot");
    PublishedFileUrl(QStringLiteral("http://updates.invalid/NAS_file_Share/snipview/"), *name);
  }
  IsWebAddress(index.website);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const IndexParse parse = ParseUpdateIndex(InputBytes(data, size));
  Require(parse.index.has_value() != !parse.problem.isEmpty(), "an index or the reason why not");
  if (parse.index) Judge(*parse.index);
  return 0;
}
