" The vim and nvim peer of find_replace: sourced with -S once the list is
" loaded (vim -es / nvim -es, no screen). Each search and substitution is
" timed inside the editor with reltime(), so the figures leave out the
" start and the load, as the program's figures do. Writes the same lines
" as find_replace into g:bench_out, then quits.
"
"   g:bench_repeat   how many times each search is repeated for its median

function! s:Median(values)
  let sorted = sort(copy(a:values), {a, b -> a < b ? -1 : a > b ? 1 : 0})
  return sorted[len(sorted) / 2]
endfunction

function! s:Figure(out, name, seconds)
  call add(a:out, "figure\t" . a:name . "\t" . printf('%.6f', a:seconds))
endfunction

function! s:Check(out, name, ok, detail)
  call add(a:out, "check\t" . a:name . "\t" . (a:ok ? 'ok' : a:detail))
endfunction

" Seconds to search for pattern from the top, and the line it lands on.
function! s:Search(pattern)
  call cursor(1, 1)
  let start = reltime()
  let line = search(a:pattern, 'cW')
  return [reltimefloat(reltime(start)), line]
endfunction

function! s:Count(pattern)
  return searchcount({'pattern': a:pattern, 'maxcount': 0, 'timeout': 0}).total
endfunction

let s:out = []
" The last record's name, as the generator writes it.
let s:last = matchstr(getline(search('<key>id</key>', 'bw', 0) + 1), '\d\+')
let s:name = 'User ' . s:last . ' '
call cursor(line('$'), 1)
let s:target = search('\C' . s:name, 'bW')

let s:first = 1
for [s:what, s:pattern] in [['find.case', '\C' . s:name], ['find.any-case', '\c' . toupper(s:name)],
      \ ['find.regex', '\CUser ' . s:last . ' [a-z]*']]
  let s:times = []
  for s:i in range(g:bench_repeat + s:first)
    let [s:seconds, s:line] = s:Search(s:pattern)
    call s:Check(s:out, s:what, s:line == s:target, 'found on line ' . s:line . ', not ' . s:target)
    if s:first
      call s:Figure(s:out, s:what . '.first', s:seconds)
      let s:first = 0
    else
      call add(s:times, s:seconds)
    endif
  endfor
  call s:Figure(s:out, s:what, s:Median(s:times))
endfor

let s:matches = s:Count('\C<key>city</key>')
call add(s:out, "value\treplace.matches\t" . s:matches)
for [s:what, s:command, s:result] in [
      \ ['replace.case', '%s/\C<key>city<\/key>/<key>town<\/key>/g', '\C<key>town</key>'],
      \ ['replace.any-case', '%s/\c<KEY>CITY<\/KEY>/<key>town<\/key>/g', '\C<key>town</key>'],
      \ ['replace.regex', '%s/\C<key>\(city\)<\/key>/<key>\1_name<\/key>/g', '\C<key>city_name</key>']]
  let s:start = reltime()
  execute 'silent ' . s:command
  call s:Figure(s:out, s:what, reltimefloat(reltime(s:start)))
  let s:done = s:Count(s:result)
  call s:Check(s:out, s:what, s:done == s:matches, s:done . ' of ' . s:matches . ' replaced')
  let s:start = reltime()
  silent undo
  call s:Figure(s:out, s:what . '.undo', reltimefloat(reltime(s:start)))
  call s:Check(s:out, s:what . '.undo', s:Count('\C<key>city</key>') == s:matches, 'undo did not restore the text')
endfor

call writefile(s:out, g:bench_out)
qall!
