"""Lists every resource of a PE file as: type<TAB>name<TAB>language<TAB>hex bytes.

Names print as text, integer identifiers as #number. Used to cross-check the resource
reader against pefile.
"""
import sys

import pefile


def label(entry):
    return str(entry.name) if entry.name is not None else "#%d" % entry.id


def main(path):
    pe = pefile.PE(path)
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                payload = pe.get_data(data.OffsetToData, data.Size)
                print("%s\t%s\t%d\t%s" % (label(type_entry), label(name_entry),
                                          lang_entry.id, payload.hex()))


if __name__ == "__main__":
    main(sys.argv[1])
