# Sourced by the demonstration and the benchmark: writes a project file without the windowed
# program (which writes the same file with File > Save Project), as a script must.
#
#   write_project_file FILE EXCLUDE-PATTERN|"" name=value...
#
# Each name=value becomes one setting; settings not given keep their defaults. The root
# directory is synchronised in full. Values are escaped for XML.

xml_escape() {
    local text=$1
    text=${text//&/&amp;}
    text=${text//</&lt;}
    text=${text//>/&gt;}
    text=${text//\"/&quot;}
    printf '%s' "$text"
}

write_project_file() {
    local file=$1 exclude=$2
    shift 2
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<Mirsand version="1.3" compatible="1.3" program="1.6.0">'
        echo '  <Settings>'
        local setting
        for setting in "$@"; do
            printf '    <Setting name="%s" value="%s"/>\n' "${setting%%=*}" \
                "$(xml_escape "${setting#*=}")"
        done
        echo '  </Settings>'
        if [ -n "$exclude" ]; then
            printf '  <FileExcludes>\n    <Exclude pattern="%s"/>\n  </FileExcludes>\n' \
                "$(xml_escape "$exclude")"
        fi
        echo '  <Properties>'
        echo '    <Dir path="" sync="full"/>'
        echo '  </Properties>'
        echo '</Mirsand>'
    } >"$file"
}
