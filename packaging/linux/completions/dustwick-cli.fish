# fish completion for dustwick-cli
set -l commands version junk large dupes clean apps startup settings
complete -c dustwick-cli -f
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a version -d 'Print the version'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a junk -d 'Scan the junk locations'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a large -d 'List the large files in a folder'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a dupes -d 'Find files with the same content'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a clean -d 'Remove what a report lists'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a apps -d 'List the installed applications'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a startup -d 'Programs started at login'
complete -c dustwick-cli -n "not __fish_seen_subcommand_from $commands" -a settings -d 'Show or change the settings'
complete -c dustwick-cli -n "__fish_seen_subcommand_from junk large dupes clean apps startup settings" -l json -d 'Print the reply as JSON'
complete -c dustwick-cli -n "__fish_seen_subcommand_from large dupes" -a '(__fish_complete_directories)'
complete -c dustwick-cli -n "__fish_seen_subcommand_from large" -l min-size -x -d 'Smallest size listed'
complete -c dustwick-cli -n "__fish_seen_subcommand_from large" -l older-than -x -d 'Days unchanged'
complete -c dustwick-cli -n "__fish_seen_subcommand_from clean" -l from -r -F -d 'A report file, or - for standard input'
complete -c dustwick-cli -n "__fish_seen_subcommand_from clean" -l junk -d "Clean the junk scan's selection"
complete -c dustwick-cli -n "__fish_seen_subcommand_from clean" -l keep -x -a 'first last' -d 'Which copy stays'
complete -c dustwick-cli -n "__fish_seen_subcommand_from clean" -l mode -x -a 'trash permanent' -d 'How to remove'
complete -c dustwick-cli -n "__fish_seen_subcommand_from clean" -s y -l yes -d 'Do not ask'
complete -c dustwick-cli -n "__fish_seen_subcommand_from clean" -s n -l dry-run -d 'Only show'
complete -c dustwick-cli -n "__fish_seen_subcommand_from startup; and not __fish_seen_subcommand_from list enable disable" -a 'list enable disable'
complete -c dustwick-cli -n "__fish_seen_subcommand_from settings; and not __fish_seen_subcommand_from get set" -a 'get set'
complete -c dustwick-cli -n "__fish_seen_subcommand_from get set" -a 'scheduleEnabled intervalHours thresholdBytes launchAtLogin minimiseToTray defaultCleanMode telemetryEnabled autoCheckUpdates'
